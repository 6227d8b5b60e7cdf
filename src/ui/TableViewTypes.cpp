/*
 * Enters the list view's two types and three components from ui/PassThrough.h in the engine's type
 * registry, each with Behaviour as its base. Field names are plain strings beside member pointers,
 * so renaming a member does not change its registered name.
 */
#include "ui/TableViewTypes.h"

#include "platform/core/TypeRegistry.h"
#include "ui/PassThrough.h"
#include "ui/TableView.h"

namespace ZebFramework {

void RegisterTableViewTypes() {
    auto& r = engine::TypeRegistry::Instance();
    r.Register<TableViewItem>("TableViewItem", "ZebFramework")
        .Base<engine::Behaviour>()
        .Field("index", &TableViewItem::index);
    using T = TableView;
    // scrollRect is not among the fields; Awake fetches it from the view's own object.
    r.Register<T>("TableView", "ZebFramework")
        .Base<engine::Behaviour>()
        .Field("arrangement", &T::arrangement)
        .Field("maxPerLine", &T::maxPerLine)
        .Field("cellWidthSpace", &T::cellWidthSpace)
        .Field("cellHeightSpace", &T::cellHeightSpace)
        .Field("viewCount", &T::viewCount)
        .Field("extraViewCount", &T::extraViewCount)
        .Field("marginLeft", &T::marginLeft)
        .Field("marginTop", &T::marginTop)
        .Field("viewMaxCount", &T::viewMaxCount)
        .Field("content", &T::content)
        .Field("itemPrefab", &T::itemPrefab);
    // This type and the next pass no second name, unlike the others here.
    r.Register<UITouchPass>("UITouchPass").Base<engine::Behaviour>();
    r.Register<PointerPassEvent>("PointerPassEvent").Base<engine::Behaviour>();
    r.Register<UIPermeate>("UIPermeate", "ZebFramework").Base<engine::Behaviour>();
}

}  // namespace ZebFramework
