// Script exposure of ZebFramework.TableView and ZebFramework.UIPermeate. The
// components keep plain callables; script functions are wrapped in a thunk
// that a getter can hand back.
#include "ui/bind_tableview.h"

#include "platform/lua/Binder.h"
#include "platform/lua/LuaFunction.h"
#include "ui/PassThrough.h"
#include "ui/TableView.h"

namespace ZebFramework {

using engine::GameObject;
using engine::Vector2;
using engine::lua::Binder;
using engine::lua::LuaFunction;

namespace {

// A named type, unlike a lambda, can be asked for again with target, which lets Unwrap recover the
// script function from a stored callback.
struct Thunk {
    LuaFunction fn;
    void operator()() const { fn.Call(); }
};

// Used by the property setters of UIPermeate. An unset function becomes an empty callback instead
// of a Thunk around nothing, so assigning one clears the property.
UIPermeate::Callback Wrap(const LuaFunction& f) {
    if (!f.IsSet()) return {};
    return Thunk{f};
}
// Reverses Wrap for the property getters. The result is an unset function when the callback is
// empty, or when native code stored some other kind of callable, since target then returns null.
LuaFunction Unwrap(const UIPermeate::Callback& c) {
    const Thunk* t = c.target<Thunk>();
    return t ? t->fn : LuaFunction{};
}

// A plain lambda is enough here because no binding below reads the update function back. It holds
// its own copy of f, so the script function stays available for as long as the table view keeps
// the callable.
TableView::UpdateFunc WrapUpdate(const LuaFunction& f) {
    if (!f.IsSet()) return {};
    return [f](GameObject* item, int index) { f.Call(item, index); };
}

}  // namespace

// Publishes both components to scripts. The quoted names are what scripts use, so changing one
// breaks its callers even though the C++ still compiles. The native names may differ:
// SetUpdateRectItem, for example, is bound to StartFill.
void BindTableView(Binder& b) {
    using T = TableView;
    using A = TableView::Arrangement;
    // Members whose signatures suit scripts are bound directly. Lambdas stand in where an argument
    // has to be converted or supplied. ReloadData is bound twice under one name, once without
    // arguments for every displayed item and once with a position for a single item.
    b.Class<T, engine::Behaviour>(
         "ZebFramework", "TableView",
         "A virtualized list on the scroll view of the same object: item objects only "
         "for the lines in view, recycled oldest first, filled one per frame")
        .Enum<A>("Arrangement", {{"Horizontal", A::Horizontal}, {"Vertical", A::Vertical}},
                 "Whether a table view's lines are rows or columns")
        .Field("arrangement", &T::arrangement,
               "Direction of the lines: Vertical rows top to bottom (default) or Horizontal columns left to "
               "right")
        .Field("maxPerLine", &T::maxPerLine, "Items per line (at least 1)")
        .Field("cellWidthSpace", &T::cellWidthSpace, "Horizontal gap between cells")
        .Field("cellHeightSpace", &T::cellHeightSpace, "Vertical gap between cells")
        .Field("viewCount", &T::viewCount, "Lines kept populated from the first line in view")
        .Field("extraViewCount", &T::extraViewCount, "Empty lines added to the content's length")
        .Field("marginLeft", &T::marginLeft, "Space left of the first column")
        .Field("marginTop", &T::marginTop, "Space above the first row")
        .Field("viewMaxCount", &T::viewMaxCount,
               "Count up to which UpdateViewList rebuilds (0: maxPerLine x viewCount)")
        .Field("scrollRect", &T::scrollRect, "The scroll view it fills")
        .Field("content", &T::content, "The scroll view's content that holds the cells")
        .Field("itemPrefab", &T::itemPrefab, "Template of one cell")
        .Method(
            "InitTableView",
            [](T& t, GameObject* prefab, int maxCount, LuaFunction updateFunc) {
                // The conversion happens here so that TableView itself deals only in plain
                // callables and needs no knowledge of the script layer.
                t.InitTableView(prefab, maxCount, WrapUpdate(updateFunc));
            },
            "(template, count, updateFunc): updateFunc(item, dataIndex) fills each placed item")
        .Method("InitList", &T::InitList, "(count): sets the count and fills from line 0")
        .Method("UpdateViewList", &T::UpdateViewList,
                "(count): changes the count and scrolls back to the start")
        .Method("ReLoad", &T::ReLoad, "(count): destroys every item and fills again from line 0")
        .Method(
            "ReloadData", [](T& t) { t.ReloadData(); }, "Calls the update function for every displayed item")
        .Method(
            "ReloadData", [](T& t, int position) { t.ReloadData(position); },
            "(position): for the displayed item at that place of the list")
        .Method("AddItem", &T::AddItem, "(dataIndex): inserts one data row")
        .Method("DelItem", &T::DelItem, "(dataIndex): removes one data row")
        .Method("GetItem", &T::GetItem, "(position): the displayed item object at that place, or nil")
        .Method("IndexOf", &T::IndexOf, "(item): its place in the displayed list, -1 when absent")
        .Method("GetLocalPositionByIndex", &T::GetLocalPositionByIndex,
                "(dataIndex): the cell's local position")
        .Method("GetScrollPosition", &T::GetScrollPosition, "Normalized position along the arrangement")
        .Method("ScrollToPosition", &T::ScrollToPosition,
                "(position): sets the normalized scroll position along the arrangement, 0..1")
        .Method(
            "SetScrollEndEvent",
            [](T& t, LuaFunction f) {
                // An unset function is passed on as an empty callable, which replaces the earlier
                // handler. Wrapping it instead would leave a callable that looks set but has no
                // script function behind it.
                if (!f.IsSet()) return t.SetScrollEndEvent({});
                // Captured by value because the handler runs long after this call has returned and
                // its parameter f is gone.
                t.SetScrollEndEvent([f](Vector2 v) { f.Call(v); });
            },
            "(func): func(normalizedPosition) once an ended drag has come to rest")
        .Method(
            "OnEndDrag",
            [](T& t) {
                // Scripts call this without arguments, so a default event object is supplied to
                // satisfy the native signature. It carries no real pointer data, and code reached
                // through OnEndDrag sees only default values in this case.
                engine::PointerEventData e;
                t.OnEndDrag(e);
            },
            "Marks that a drag has ended (the view hears its own end-drag events too)")
        .Method("SetUpdateRectItem", &T::StartFill, "(line): restarts the fill routine at that line");

    using P = UIPermeate;
    // The three callbacks are properties instead of fields because they need Wrap on the way in
    // and Unwrap on the way out. A script can therefore read back the function it assigned, for
    // instance to save it and restore it later. curBtn has only a getter, so scripts can look at
    // the button but not replace it, and the getter turns the stored reference into a plain
    // pointer.
    b.Class<P, engine::Behaviour>(
         "ZebFramework", "UIPermeate",
         "A full-screen catcher that passes presses inside an area to the button beneath")
        .Field("touchRect", &P::touchRect, "The pass-through area; nil disables the component")
        .Property(
            "curBtn", [](P& p) { return p.curBtn.get(); },
            "The button found beneath at the last press inside")
        .Field("isDragExit", &P::isDragExit,
               "Whether the pointer was dragged out of the area since the press")
        .Property(
            "onPointerRectDown", [](P& p) { return Unwrap(p.onPointerRectDown); },
            [](P& p, LuaFunction f) { p.onPointerRectDown = Wrap(f); },
            "Called on every press inside the area")
        .Property(
            "clickCallBack", [](P& p) { return Unwrap(p.clickCallBack); },
            [](P& p, LuaFunction f) { p.clickCallBack = Wrap(f); },
            "Called after a click that reached a button inside the area")
        .Property(
            "notClickCallBack", [](P& p) { return Unwrap(p.notClickCallBack); },
            [](P& p, LuaFunction f) { p.notClickCallBack = Wrap(f); }, "Called after any other click")
        .Method("SetPermeateAreaWithRectTrf", &P::SetPermeateAreaWithRectTrf,
                "(rect): passes presses inside that rectangle to the button beneath")
        .Method("ClearPermeateArea", &P::ClearPermeateArea, "Stops passing presses through")
        .Method("GetPermeateBtn", &P::GetPermeateBtn,
                "(eventData): the button beneath the press inside the area, or nil");
}

}  // namespace ZebFramework
