/*
 * Fills in hand-written ClassDoc records and hands each one to the binder through
 * DescribeScriptTable. The value types share a helper that builds their record from a list of
 * field names, while the event and routine tables are spelled out as literals. Everything here is
 * descriptive text and creates no table or function, so a change to the script's own tables has to
 * be repeated here by hand.
 */
#include "platform/lua/BootstrapDocs.h"

#include <string>
#include <vector>

#include "platform/lua/Binder.h"

namespace engine::lua {

namespace {
// A value type: a plain table with these number fields and the type's
// metatable (docs/lua-engine-api.md lists the operations).
void DescribeValueType(Binder& binder, const char* name, const char* doc, std::vector<const char*> fields) {
    // The items go in by position, so their order must follow ClassDoc's. The last one, the
    // members, starts empty and is filled below.
    ClassDoc c{name, "class", doc, "plain table, copied at the boundary", {}, "runtime", {}, {}};
    std::string args;
    for (const char* f : fields) {
        // The empty last item stands where ClassBuilder passes a callback that gives the
        // signature; the text here is fixed.
        c.members.push_back({"field", f, "number", std::string("The ") + f + " component", {}});
        // One optional number per field, with a comma only before the second and later ones: x and
        // y give "number?, number?".
        args += std::string(args.empty() ? "" : ", ") + "number?";
    }
    // For Vector2 the signature reads "(number?, number?) -> Vector2".
    c.members.push_back(
        {"static", "New", "(" + args + ") -> " + name, "A new value; missing components are 0", {}});
    binder.DescribeScriptTable(std::move(c));
}
}  // namespace

void DescribeBootstrapTables(Binder& binder) {
    DescribeValueType(binder, "Vector2", "A 2D vector", {"x", "y"});
    DescribeValueType(binder, "Vector3", "A 3D vector", {"x", "y", "z"});
    DescribeValueType(binder, "Vector4", "A 4D vector", {"x", "y", "z", "w"});
    DescribeValueType(binder, "Quaternion", "A rotation", {"x", "y", "z", "w"});
    DescribeValueType(binder, "Color", "A colour, components 0..1", {"r", "g", "b", "a"});
    DescribeValueType(binder, "Rect", "A rectangle: position and size", {"x", "y", "width", "height"});
    // The members below carry the type name "Beat.Event", which has to match the name of the
    // record described next.
    binder.DescribeScriptTable(
        {"Beat",
         "class",
         "The per-frame events the looper raises: Beat.Update:Add(function(deltaTime) ... end)",
         {},
         {},
         "runtime",
         {},
         {
             {"field", "Update", "Beat.Event", "Raised every frame with the frame's delta time", {}},
             {"field", "LateUpdate", "Beat.Event", "Raised every frame after every Update", {}},
             {"field",
              "FixedUpdate",
              "Beat.Event",
              "Raised every physics step with the fixed delta time",
              {}},
             {"field", "Event", "Beat.Event", "The event type itself, for events of a game's own", {}},
         }});
    binder.DescribeScriptTable(
        {"Beat.Event",
         "class",
         "A list of handlers called in order; an error in one is reported and the others still run",
         "script table",
         {},
         "runtime",
         {},
         {
             {"static",
              "New",
              "(string) -> Beat.Event",
              "A new event; the name prefixes its error reports",
              {}},
             {"method",
              "Add",
              "(function, any?)",
              "Adds fn, called as fn(...) or fn(obj, ...) when obj is given",
              {}},
             {"method",
              "Remove",
              "(function, any?)",
              "Removes the handler added with the same fn and obj; safe during a dispatch",
              {}},
             {"method", "Clear", "()", "Removes every handler", {}},
         }});
    // The table that Start answers is the handle Stop and IsRunning take, so these three
    // signatures have to change together.
    binder.DescribeScriptTable(
        {"Routine",
         "class",
         "Script routines: coroutines resumed from Beat.Update that wait for game time or frames",
         {},
         {},
         "runtime",
         {},
         {
             {"static",
              "Start",
              "(function, ...) -> table",
              "Runs fn as a routine at once, up to its first wait; answers its handle",
              {}},
             {"static",
              "Wait",
              "(number?)",
              "Inside a routine: resumes after that many seconds of game time",
              {}},
             {"static", "Frames", "(integer?)", "Inside a routine: resumes after n frames (default 1)", {}},
             {"static", "Stop", "(table)", "Ends the routine of that handle", {}},
             {"static",
              "IsRunning",
              "(table) -> boolean",
              "Whether the routine of that handle has not ended",
              {}},
         }});
}

}  // namespace engine::lua
