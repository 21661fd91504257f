// Field tables: moving a list of named fields of a record in and out of child
// elements of the current element of a CXML document. Integers are written
// only when nonzero, floats when not 0.0, texts when set (an empty text gives
// an empty element); each field is read back at its own width. Texts pass as
// they stand: the system code page is UTF-8.
#pragma once

#include "core/tasks/owned_text.h"
#include "core/tasks/task.h"
#include "kzcommon/cxml.h"
#include "kzcommon/value_utils.h"

#include <cstdint>
#include <span>
#include <type_traits>
#include <variant>

template <class Record>
struct XmlField {
    const char* name;
    std::variant<int32_t Record::*, uint32_t Record::*, uint16_t Record::*, float Record::*, OwnedText Record::*,
                 TaskState Record::*>
        field;
};

// A table of fields; the record's type is taken from the record argument.
template <class Record>
using XmlFieldTable = std::type_identity_t<std::span<const XmlField<Record>>>;

template <class Record>
void WriteXmlFields(const Record& record, XmlFieldTable<Record> table, CXML& document) {
    for (const XmlField<Record>& row : table) {
        std::visit(
            [&](auto member) {
                const auto& value = record.*member;
                using Value = std::remove_cvref_t<decltype(value)>;
                if constexpr (std::is_same_v<Value, OwnedText>) {
                    if (value) document.addChild(row.name, value.get());
                } else if constexpr (std::is_floating_point_v<Value>) {
                    if (value != 0.0f) document.addChild(row.name, FormatFloat(value).c_str());
                } else if (value != Value{}) {
                    document.addChild(row.name, FormatInt(static_cast<long long>(value)).c_str());
                }
            },
            row.field);
    }
}

template <class Record>
void ReadXmlFields(Record& record, XmlFieldTable<Record> table, const CXML& document) {
    for (const XmlField<Record>& row : table) {
        const char* text = document.getNodeValueByName(row.name);
        if (!text) continue;
        std::visit(
            [&](auto member) {
                auto& value = record.*member;
                using Value = std::remove_cvref_t<decltype(value)>;
                if constexpr (std::is_same_v<Value, OwnedText>)
                    value = OwnedText(text);
                else if constexpr (std::is_floating_point_v<Value>)
                    value = static_cast<Value>(ParseLeadingDouble(text));
                else
                    value = static_cast<Value>(ParseLeadingInt64(text));
            },
            row.field);
    }
}
