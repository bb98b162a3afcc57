// Holds everything that names the presets to build.sh's table of them, the one list: every preset
// of CMakePresets.json is one of build.sh's or what one of them configures, HACKING.md's table
// (section Presets) has a row for each and no other, and each runs in CI, in ci.yml's jobs and in
// .ci/run (README.md's blocks included, which .ci/run's fresh roots run), but for those that ci.yml
// leaves to .ci/run below. Every failure names the file and line to mend:
//   NODE_PATH=FOLDER/node_modules node .ci/check-presets.cjs
const { readFileSync } = require("node:fs");
const { parse } = require("yaml");

// Presets that ci.yml's jobs do not run, and why: .ci/run runs them.
const leftToCiRun = {
  demo: "README.md's first command, which .ci/run's fresh roots run",
  fuzz: "30 s of fuzzing, in .ci/run's Debian 12 root",
};

const read = (file) => readFileSync(file, "utf8");
const lineOf = (text, index) => text.slice(0, index).split("\n").length;
let failures = 0;
const fail = (message) => {
  console.error(message);
  failures++;
};

// build.sh's table: NAME... | PACKAGES, between presets=' and '.
const buildSh = read("build.sh");
const tableAt = buildSh.indexOf("presets='\n");
const table = new Map();
const tableEnd = buildSh.indexOf("\n'", tableAt);
for (const match of buildSh.slice(tableAt, tableEnd).matchAll(/^([\w ]+?)\s*\|/gm)) {
  for (const name of match[1].split(/\s+/)) {
    table.set(name, lineOf(buildSh, tableAt + match.index));
  }
}
if (table.size === 0) fail("build.sh: no table of presets found (presets='...')");
const where = (name) => `build.sh:${table.get(name)}`;
// What build.sh configures for a preset that CMakePresets.json does not have: NAME) configure=X.
const configures = new Map([...table.keys()].map((name) => [name, name]));
for (const match of buildSh.matchAll(/^(\w+)\) configure=(\w+)/gm)) {
  configures.set(match[1], match[2]);
}

const presetsJson = JSON.parse(read("CMakePresets.json"));
const configurePresets = presetsJson.configurePresets.filter((preset) => !preset.hidden);
const configured = new Set(configures.values());
for (const preset of configurePresets) {
  if (!configured.has(preset.name)) {
    fail(`CMakePresets.json: preset "${preset.name}" is neither in build.sh's table nor what one of them configures`);
  }
}
for (const [name, preset] of configures) {
  if (!configurePresets.some((configure) => configure.name === preset)) {
    fail(`${where(name)}: preset ${name} configures "${preset}", which CMakePresets.json lacks`);
  }
}

// HACKING.md: the rows of the table under "## Presets", whose first cell names them in backticks.
const hacking = read("HACKING.md");
const section = hacking.search(/^## Presets$/m);
if (section < 0) fail("HACKING.md: no section Presets");
const sectionEnd = hacking.indexOf("\n## ", section + 1);
const rows = new Map();
for (const match of hacking.slice(section, sectionEnd < 0 ? undefined : sectionEnd).matchAll(/^\| *(`.*?) *\|/gm)) {
  for (const name of match[1].matchAll(/`([^`]+)`/g)) {
    rows.set(name[1], lineOf(hacking, section + match.index));
  }
}
for (const [name, line] of rows) {
  if (!table.has(name)) fail(`HACKING.md:${line}: preset ${name} is not in build.sh's table`);
}
for (const name of table.keys()) {
  if (!rows.has(name)) fail(`HACKING.md:${lineOf(hacking, section)}: the table of presets has no row for ${name} (${where(name)})`);
}

// The presets that a script runs, by each line where it does: sh build.sh NAME, .ci/release
// (the package preset and the suites on its programs), README.md's blocks through .ci/fresh-machine.
const release = read(".ci/release");
const releaseSuites = (release.match(/^shipped "\$packages" (.*)$/m) || ["", ""])[1].split(/\s+/);
function presetsRunBy(file, text) {
  const runs = [];
  text.split("\n").forEach((line, index) => {
    const at = `${file}:${index + 1}`;
    for (const match of line.matchAll(/build\.sh "?([\w${}.]+)/g)) {
      if (!match[1].startsWith("$")) runs.push([match[1], at]);
    }
    if (/\.ci\/release "?\$|\.ci\/release \$\(/.test(line)) {
      for (const name of ["package", ...releaseSuites]) runs.push([name, at]);
    }
    const shipped = line.match(/\.ci\/release --shipped \S+ ([\w ]+)/);
    if (shipped) for (const name of shipped[1].trim().split(/\s+/)) runs.push([name, at]);
    if (/\.ci\/fresh-machine /.test(line)) runs.push(...presetsRunBy("README.md", read("README.md")));
  });
  return runs;
}

const ciYml = read(".github/workflows/ci.yml");
const workflow = parse(ciYml);
const ciRuns = [];
for (const [jobName, job] of Object.entries(workflow.jobs)) {
  const matrix = job.strategy && job.strategy.matrix;
  const at = `.github/workflows/ci.yml (job ${jobName})`;
  if (matrix) {
    for (const name of [].concat(matrix.preset || [])) ciRuns.push([name, at]);
    for (const entry of matrix.include || []) if (entry.preset) ciRuns.push([entry.preset, at]);
  }
  for (const step of job.steps || []) {
    if (!step.run) continue;
    for (const [name] of presetsRunBy(at, step.run.replaceAll("${{ matrix.preset }}", "$matrix"))) {
      ciRuns.push([name, at]);
    }
  }
}
const ciRunRuns = presetsRunBy(".ci/run", read(".ci/run"));

for (const [name, at] of [...ciRuns, ...ciRunRuns]) {
  if (!table.has(name)) fail(`${at}: runs preset ${name}, which build.sh's table lacks`);
}
for (const name of table.keys()) {
  if (!ciRuns.some(([run]) => run === name) && !(name in leftToCiRun)) {
    fail(`.github/workflows/ci.yml: no job runs preset ${name} (${where(name)}): add it to the matrix of the preset job, or to leftToCiRun in .ci/check-presets.cjs with the reason`);
  }
  if (!ciRunRuns.some(([run]) => run === name)) {
    fail(`.ci/run: runs no preset ${name} (${where(name)}) in its fresh roots`);
  }
}
for (const name of Object.keys(leftToCiRun)) {
  if (ciRuns.some(([run]) => run === name)) fail(`.ci/check-presets.cjs: ${name} is left to .ci/run, yet ci.yml runs it`);
}

if (failures > 0) process.exit(1);
console.log(`${table.size} presets of build.sh, the same in CMakePresets.json, HACKING.md, ci.yml and .ci/run`);
