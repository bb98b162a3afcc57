// The two steps that write the V2 image files, which the table in build_steps.cpp names. Both work
// on fixed file names in the current folder, print nothing and report only through their result.
// The first refuses, before it begins any output, outputs that are files of the run under another
// name and inputs that are outputs (same_file_rule.h, step_files.h), those of the second step too;
// the second holds its open files to the same rule again before it writes a byte. Neither makes an
// output before that output's turn.
#pragma once

// Writes the sub-system image set out of SUBSYS_C.ROM; with compatible set, the character image
// alone. False when a file cannot be opened, read or written, or is refused: a file of either step.
bool build_subsystem_images(bool compatible);

// Writes the initiator image out of INITIATE.BIN, BOOT_BAS.ROM and BOOT_DOS.ROM. False when a file
// cannot be opened, read or written, or is refused; when a source cannot be opened, the image is
// left as it was.
bool build_initiator_image();
