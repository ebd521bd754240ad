// The product's name, in one place. The application title (the caption of
// every message box and the start of several window captions) is this name.
#pragma once

inline constexpr char ProductName[] = "Korvane";
inline constexpr char ProductVersion[] = "2.8";

inline const char* ApplicationTitle() { return ProductName; }
