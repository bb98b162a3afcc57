// The V1 files that v2gen reads, and the guard that keeps them whole.
#pragma once

#include <initializer_list>

// True when no output is the same file as one of the V1 inputs, whichever links lead there: such
// an output would be emptied before its input is read, as cp refuses to do. Each step asks before
// it creates its first output; an output that does not exist yet is new, and so no input.
bool outputs_spare_the_inputs(std::initializer_list<const char*> outputs);
