#!/usr/bin/env bash
# .ci/publish against a stand-in for the hosting site (tests/release/gh, first on PATH): a release
# made, checked and published; re-runs after a run cut off midway, on a draft with a file that is
# not the build's, and on what is already published, the same or changed by hand; a file damaged
# on its way up; a tag off main. Needs git.   bash tests/release/publish_test.sh
set -euo pipefail
top=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PATH="$top/tests/release:$PATH" FAKE_GH_SITE=$work/site
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A repository with a tag on main and one on a branch beside it, and what a build job leaves.
git init -q -b main "$work/repository" && cd "$work/repository"
git -c user.name=t -c user.email=t@t.invalid commit -q --allow-empty -m one && git tag v0.3
git -c user.name=t -c user.email=t@t.invalid commit -q --allow-empty -m two && git tag v0.3-rc1
git update-ref refs/remotes/origin/main HEAD
git checkout -q -b side HEAD~1
git -c user.name=t -c user.email=t@t.invalid commit -q --allow-empty -m aside && git tag v0.4
build=$work/build
mkdir -p "$build/packages"
head -c 3000 /dev/urandom >"$build/packages/v2tools-0.3-win64.zip"
head -c 2000 /dev/urandom >"$build/packages/v2tools_0.3_amd64.deb"
(cd "$build/packages" && sha256sum -- * >SHA256SUMS)
echo "Checksums-Sha256:" >"$build/v2tools.buildinfo" && echo "- notes" >"$build/notes.md"

published() {  # tag: true when the stand-in holds it published with exactly the build's files
  [ "$(cat "$FAKE_GH_SITE/$1/draft")" = false ] &&
    diff <(cd "$FAKE_GH_SITE/$1/assets" && sha256sum -- * | LC_ALL=C sort) \
      <(cd "$build" && sha256sum -- packages/* v2tools.buildinfo | sed 's|packages/||' | LC_ALL=C sort)
}
run() {  # expected status (0 or 1), what, arguments of .ci/publish
  local status=0
  "$top/.ci/publish" "${@:3}" >"$work/out" 2>&1 || status=1
  [ "$status" = "$1" ] || { cat "$work/out" >&2; fail "$2: exit status $status, not $1"; }
}

run 0 "a tag on main" --on-main v0.3
run 1 "a tag off main" --on-main v0.4
grep -q "is not on main" "$work/out" || fail "a tag off main: no reason given"

run 0 "a first run" v0.3 "$build"
published v0.3 || fail "a first run: v0.3 is not published with the build's files"
[ "$(cat "$FAKE_GH_SITE/v0.3/prerelease")" = false ] || fail "v0.3 is a pre-release"
run 0 "a re-run of a published release" v0.3 "$build"
grep -q "already published with these files" "$work/out" || fail "a re-run: not found published"

# Cut off after two files: a draft is left, unpublished; the next run finishes it.
FAKE_GH_UPLOADS=2 run 1 "a run cut off midway" v0.3-rc1 "$build"
[ "$(cat "$FAKE_GH_SITE/v0.3-rc1/draft")" = true ] || fail "a run cut off midway published"
[ "$(find "$FAKE_GH_SITE/v0.3-rc1/assets" -type f | wc -l)" = 2 ] || fail "the cut-off run took other than 2 files"
run 0 "a re-run after a cut-off" v0.3-rc1 "$build"
published v0.3-rc1 || fail "a re-run after a cut-off: not published with the build's files"
[ "$(cat "$FAKE_GH_SITE/v0.3-rc1/prerelease")" = true ] || fail "v0.3-rc1 is no pre-release"

# A draft with a file of other bytes and one that the build did not make: both are replaced.
rm -rf "$FAKE_GH_SITE" && mkdir -p "$FAKE_GH_SITE/v0.3/assets" && echo true >"$FAKE_GH_SITE/v0.3/draft"
echo other >"$FAKE_GH_SITE/v0.3/assets/v2tools_0.3_amd64.deb"
echo stray >"$FAKE_GH_SITE/v0.3/assets/stray.txt"
run 0 "a re-run on a draft of other files" v0.3 "$build"
published v0.3 || fail "a draft of other files: not published with exactly the build's files"

# What was published and then changed by hand fails a re-run, whatever SHA256SUMS says.
for change in "swapped v2tools_0.3_amd64.deb" "gone v2tools-0.3-win64.zip" "added stray.txt" \
  "swapped v2tools.buildinfo"; do
  rm -rf "$FAKE_GH_SITE" && "$top/.ci/publish" v0.3 "$build" >/dev/null
  name=${change#* } assets=$FAKE_GH_SITE/v0.3/assets
  case "$change" in
  swapped*) echo other >"$assets/$name" ;;
  gone*) rm "$assets/$name" ;;
  added*) echo stray >"$assets/$name" ;;
  esac
  run 1 "a published release with a file $change" v0.3 "$build"
  grep -q "already published, with other files" "$work/out" || fail "$change: not said"
done

# A file damaged on its way up is found when it comes back, and nothing is published.
rm -rf "$FAKE_GH_SITE"
FAKE_GH_DAMAGE=v2tools_0.3_amd64.deb run 1 "a file damaged on its way" v0.3 "$build"
[ "$(cat "$FAKE_GH_SITE/v0.3/draft")" = true ] || fail "a damaged file was published"
grep -q "v2tools_0.3_amd64.deb: FAILED" "$work/out" || fail "the damaged file is not named"

[ "$failures" -eq 0 ] || exit 1
echo "publish: every case as expected"
