#pragma once

// The name the program goes by in its messages, its help and its files.
constexpr const char* program_name = "vexilar-tirven";
