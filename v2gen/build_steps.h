// The two steps that write the V2 image files. Both work on fixed file names in the current
// folder, print nothing and report only through their result. Before either writes a byte, it
// refuses outputs that are files of the run under another name (output_guard.h).
#pragma once

// Writes SUBSYSCG.ROM, SUBSYS_A.ROM and SUBSYS_B.ROM out of SUBSYS_C.ROM; with compatible set,
// SUBSYSCG.ROM alone. False when a file cannot be opened, read or written, or is refused.
bool build_subsystem_images(bool compatible);

// Writes INITIATE.ROM out of INITIATE.BIN, BOOT_BAS.ROM and BOOT_DOS.ROM. False when a file cannot
// be opened, read or written, or is refused; when a source cannot be opened, INITIATE.ROM is left
// as it was.
bool build_initiator_image();
