#include "output_guard.h"

#include <cstring>
#include <utility>

#include "file_platform.h"

namespace {

// A file that an output must not be: another output of the step, or (no name) another file of the
// run.
struct KnownFile {
  const char* output_name;
  FileIdentity identity;
};

bool named(const char* name, const char* expected) {
  return name != nullptr && std::strcmp(name, expected) == 0;
}

// Both get the same bytes, so one file behind both names is written twice with the same image.
bool hold_the_same_bytes(const char* output, const char* other) {
  return (named(output, "SUBSYS_A.ROM") && named(other, "SUBSYS_B.ROM")) ||
         (named(output, "SUBSYS_B.ROM") && named(other, "SUBSYS_A.ROM"));
}

bool may_share_file(const Output& output, const FileIdentity& identity,
                    const std::vector<KnownFile>& known) {
  for (const KnownFile& file : known) {
    if (file.identity == identity && !hold_the_same_bytes(output.name, file.output_name)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool open_guarded_outputs(std::initializer_list<const char*> names, const RunFiles& run,
                          std::vector<Output>& outputs) {
  outputs.clear();
  bool all_created = true;
  for (const char* name : names) {
    outputs.push_back({name, open_write_unemptied(name)});
    all_created =
        all_created && outputs.back().stream && stream_created_file(*outputs.back().stream);
  }
  // Names are looked at only now: an open that made a file at the far end of a link that led
  // nowhere may have just given a later file its file. A file that an open made is none of those
  // that were there before it: the open sources, and what the steps before read or wrote.
  std::vector<KnownFile> known;
  FileIdentity identity{};
  if (!all_created) {
    for (const ByteStream* source : run.sources) {
      if (stream_identity(*source, identity)) {
        known.push_back({nullptr, identity});
      }
    }
    for (const char* name : run.earlier) {
      if (file_identity(name, identity)) {
        known.push_back({nullptr, identity});
      }
    }
  }
  for (const char* name : run.later) {
    if (file_identity(name, identity)) {
      known.push_back({nullptr, identity});
    }
  }
  if (known.empty() && outputs.size() == 1) {
    return true;
  }
  for (const Output& output : outputs) {
    if (!output.stream) {
      continue;
    }
    // A file that cannot be told is not written: it might be any of the others.
    if (!stream_identity(*output.stream, identity) || !may_share_file(output, identity, known)) {
      discard_outputs(outputs, 0);
      return false;
    }
    known.push_back({output.name, identity});
  }
  return true;
}

Stream begin_output(Output& output) {
  if (!output.stream || !empty_stream(*output.stream)) {
    return nullptr;
  }
  return std::move(output.stream);
}

void discard_outputs(std::vector<Output>& outputs, std::size_t first) {
  for (std::size_t at = first; at < outputs.size(); ++at) {
    if (outputs[at].stream) {
      discard_stream(std::move(outputs[at].stream), outputs[at].name);
    }
  }
}
