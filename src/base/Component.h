#pragma once
// The component model the logging library and the window build on: an owner
// destroys what it owns; a component knows whether its stored settings are
// being applied (loading), whether it is in design mode and whether it is
// being destroyed. Stored settings are applied between BeginLoading and
// EndLoading; EndLoading runs the virtual end-of-loading step.
#include <memory>
#include <string>
#include <vector>

namespace parlandor {

class TComponent {
public:
    TComponent() = default;
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return FOwner; }
    const std::string& Name() const { return FName; }
    void SetName(std::string name) { FName = std::move(name); }

    bool IsLoading() const { return FLoading; }
    bool IsDesigning() const { return FDesigning; }
    bool IsDestroying() const { return FDestroying; }

    void BeginLoading() { FLoading = true; }
    // Leaves the loading state, then runs Loaded(); a failure there passes to
    // the caller (the loader).
    void EndLoading();
    void SetDesigning(bool designing) { FDesigning = designing; }

    // Creates a component owned by this one; it lives until the owner goes.
    template <class T, class... Args>
    T& CreateOwned(Args&&... args)
    {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& result = *component;
        InsertComponent(std::move(component));
        return result;
    }
    std::size_t ComponentCount() const { return FComponents.size(); }

protected:
    // End-of-loading step; overrides call the base first.
    virtual void Loaded() {}
    // Enters the destroying state, for this component and all it owns.
    // Destructors of classes that must act before destruction call it first.
    void Destroying();

private:
    void InsertComponent(std::unique_ptr<TComponent> component);

    TComponent* FOwner = nullptr;
    std::string FName;
    std::vector<std::unique_ptr<TComponent>> FComponents;
    bool FLoading = false;
    bool FDesigning = false;
    bool FDestroying = false;
};

} // namespace parlandor
