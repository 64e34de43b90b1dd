// The highlighting engine's test switches: each sends work through the general path instead
// of a short way, so that tests can check that both give exactly the same. Only tests set
// them; this header is not installed.
#pragma once

namespace kesto {

struct TksEngineTestSwitches {
    // The lazy start-stop parse takes every paragraph through the general,
    // navigator-driven path.
    bool StartStopGeneralOnly = false;
    // Keyword application lays one occurrence at a time, never a paragraph in one pass.
    bool KeywordGeneralOnly = false;
    // The lazy start-stop parse asks an attached highlighter about every paragraph through
    // the general path, never whether it may pass one; the highlighters skip no paragraph
    // on a quick look either.
    bool HighlighterGeneralOnly = false;
};

// The process-wide switches, all off unless a test turns them on.
extern TksEngineTestSwitches ksEngineTestSwitches;

}  // namespace kesto
