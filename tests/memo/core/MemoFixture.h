// Small helpers of the control's core tests: a control without a window and a listener
// that records what it is told.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "memo/KestoMemo.h"

namespace kesto::memotest {

inline std::unique_ptr<TKestoMemo> NewMemo() {
    return std::make_unique<TKestoMemo>(nullptr);
}

// Appends a name per notification; an optional action runs inside Notify.
class TRecorder : public IkssNotify {
  public:
    TRecorder(std::vector<std::string>* Log, std::string Name)
        : fLog(Log), fName(std::move(Name)) {}
    void Notify(TComponent*, TksEvents Events) override {
        static const char* Names[] = {"change",       "selmove", "style",        "context",
                                      "rightcontext", "message", "aftermessage", "vscroll",
                                      "hscroll",      "font",    "beforechange", "newcontent"};
        for (int e = 0; e <= kseNewContent; ++e)
            if (Events.Contains(TksEvent(e))) fLog->push_back(fName + ":" + Names[e]);
        if (Action) Action(Events);
    }
    std::function<void(TksEvents)> Action;

  private:
    std::vector<std::string>* fLog;
    std::string fName;
};

inline String U(const char* s) {
    return Utf8ToString(s);
}

}  // namespace kesto::memotest
