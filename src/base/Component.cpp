#include "Component.h"

namespace parlandor {

TComponent::~TComponent()
{
    Destroying();
    // Last created goes first, as components may refer to earlier ones.
    while (!FComponents.empty())
        FComponents.pop_back();
}

void TComponent::EndLoading()
{
    FLoading = false;
    Loaded();
}

void TComponent::Destroying()
{
    if (FDestroying)
        return;
    FDestroying = true;
    for (auto& component : FComponents)
        component->Destroying();
}

void TComponent::InsertComponent(std::unique_ptr<TComponent> component)
{
    component->FOwner = this;
    FComponents.push_back(std::move(component));
}

} // namespace parlandor
