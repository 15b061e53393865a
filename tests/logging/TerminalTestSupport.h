#pragma once
// Shared pieces of the terminal tests.
#include "logging/Terminal.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTextCursor>

#include <functional>
#include <ostream>
#include <string>

namespace parlandor::test {

// A terminal whose character rules can be driven without its worker.
class ProbeTerminal : public TTerminal {
public:
    using TTerminal::TTerminal;
    using TTerminal::PutChar;
    std::int32_t& CursorColumn() { return FCursorColumn; }
};

// Runs the GUI thread's event loop until the condition holds; false after
// 10 s, which only a hung or broken view reaches.
inline bool WaitUntil(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 10000);
}

// Where the caret stands, by line (block) and column, and whether it selects.
struct Caret {
    int line = 0;
    int column = 0;
    bool selecting = false;
    bool operator==(const Caret&) const = default;
};

inline Caret CaretOf(const TTerminal& terminal)
{
    const QTextCursor cursor = terminal.textCursor();
    return {cursor.blockNumber(), cursor.positionInBlock(), cursor.hasSelection()};
}

inline std::ostream& operator<<(std::ostream& out, const Caret& caret)
{
    return out << "line " << caret.line << " column " << caret.column << (caret.selecting ? " selecting" : "");
}

// Names each case of a table after its row's name field.
struct RowName {
    template <class Row>
    std::string operator()(const testing::TestParamInfo<Row>& row) const
    {
        return row.param.name;
    }
};

} // namespace parlandor::test
