// Letters compared as the command line and the locale names spell them, the same in every locale.
#pragma once

// Folds only A to Z.
inline char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
