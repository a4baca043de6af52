// The guard word: the directory cleaner acts only when its second argument
// is exactly this word, and the old-version remover passes it. One constant
// for both programs.
#pragma once

inline constexpr char guard_word[] = "kZ4wQ9mRtX";
static_assert(sizeof(guard_word) == 10 + 1, "the guard word has ten characters");
