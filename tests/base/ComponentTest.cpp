/*
 * Checks two TComponent behaviours through Recorder, which appends a line to a shared log each
 * time it is destroyed or receives Loaded. The first test checks that an owner destroys its owned
 * components newest first, while each one already reports IsDestroying. The second test checks
 * that EndLoading clears the loading flag before it calls Loaded.
 */
#include "base/Component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace parlandor {
namespace {

class Recorder : public TComponent {
public:
    Recorder(std::vector<std::string>& log, std::string name) : FLog(log) { SetName(std::move(name)); }
    // The suffix shows whether IsDestroying was already set when this destructor body ran.
    ~Recorder() override { FLog.push_back("destroy " + Name() + (IsDestroying() ? " (destroying)" : "")); }

protected:
    // The suffix would show the loading flag still set during Loaded; the second test expects it
    // absent.
    void Loaded() override { FLog.push_back("loaded " + Name() + (IsLoading() ? " (still loading)" : "")); }

private:
    std::vector<std::string>& FLog;
};

TEST(Component, OwnerDestroysWhatItOwnsLastFirst)
{
    std::vector<std::string> log;
    {
        TComponent owner;
        auto& first = owner.CreateOwned<Recorder>(log, "first");
        owner.CreateOwned<Recorder>(log, "second");
        EXPECT_EQ(first.Owner(), &owner);
        EXPECT_EQ(owner.ComponentCount(), 2u);
    }
    // "second" was created last, so it is destroyed first.
    EXPECT_EQ(log, (std::vector<std::string>{"destroy second (destroying)", "destroy first (destroying)"}));
}

TEST(Component, EndLoadingLeavesTheLoadingStateBeforeLoaded)
{
    std::vector<std::string> log;
    Recorder component(log, "c");
    component.BeginLoading();
    EXPECT_TRUE(component.IsLoading());
    component.EndLoading();
    EXPECT_FALSE(component.IsLoading());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "loaded c");
}

} // namespace
} // namespace parlandor
