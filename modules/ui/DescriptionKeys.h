#pragma once

// Reading keys of description objects by the presence rule: a key counts only
// when its value is truthy.

#include "app/AABB.h"
#include "modules/ui/DescriptionValues.h"
#include "modules/ui/NamedValues.h"
#include "modules/ui/OptionValues.h"
#include "native/tesk_ui.h"

#include <initializer_list>
#include <optional>
#include <string>

namespace Module::UserInterfaceInternal {

// The key's value unless it is undefined or null, so that 0 and false count.
std::optional<qjs::Value> definedProperty(JSContext* ctx, JSValueConst object, const char* name);
std::optional<float> givenFloat(JSContext* ctx, JSValueConst object, const char* name);
std::optional<int32_t> givenInt(JSContext* ctx, JSValueConst object, const char* name);
std::optional<std::string> givenText(JSContext* ctx, JSValueConst object, const char* name);
// A present key stores true.
std::optional<bool> givenSwitch(JSContext* ctx, JSValueConst object, const char* name);
// The number of the key's text among `names`; unset for any other text.
std::optional<int32_t> givenNamed(JSContext* ctx, JSValueConst object, const char* name,
                                  std::initializer_list<NamedValue> names);
// A truthy key's value as a point or box (the box conversion throws on a
// wrong shape).
std::optional<Point> givenPoint(JSContext* ctx, JSValueConst object, const char* name);
std::optional<TeskUiAabb> givenBox(JSContext* ctx, JSValueConst object, const char* name);

// Min, max, centre and size of a converted box.
TeskUiAabb toUiAabb(const AABB& box);

// "colour" when given, else "color", by readColour; false when no colour.
bool readColourKeys(JSContext* ctx, JSValueConst object, TeskUiVec4& colour);

} // namespace Module::UserInterfaceInternal
