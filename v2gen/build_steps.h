// The two steps that write the V2 image files, which the table in build_steps.cpp names. Both work
// on fixed file names in the current folder, print nothing and report only through their result.
// may_begin_run refuses, before either step begins, outputs that are files of the run under
// another name (same_file_rule.h); each step holds its open files to the same rule again before
// it writes a byte, and makes no output before that output's turn (step_files.h).
#pragma once

// Whether a run of that mode may begin: false when an output is, or cannot be told apart from,
// another file of the run that it must not be, or is a symbolic link to nothing (step_files.h).
bool may_begin_run(bool compatible);

// Writes the sub-system image set out of SUBSYS_C.ROM; with compatible set, the character image
// alone. False when a file cannot be opened, read or written, or is refused.
bool build_subsystem_images(bool compatible);

// Writes the initiator image out of INITIATE.BIN, BOOT_BAS.ROM and BOOT_DOS.ROM. False when a file
// cannot be opened, read or written, or is refused; when a source cannot be opened, the image is
// left as it was.
bool build_initiator_image();
