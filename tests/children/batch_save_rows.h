#pragma once
// The rows the batch-save child types, shared with the test that checks what it stored. Every
// cell differs from row to row, so a stored row that lacks a cell or mixes two rows shows.

#include "platform/text/text.h"
#include "platform/text/values.h"

inline constexpr int kBatchSaveRows = 50;
// The exit code of a child cut off in the middle of a save on purpose.
inline constexpr int kCutOff = 75;

// Row i from 0: the eight cells in record order, the date last in its stored form.
inline Texts BatchSaveRow(int i) {
    const Text n = ToText(i + 1);
    const int day = i % 28 + 1;
    return {"客户" + n,
            "北京市海淀区" + n + "号",
            "13800" + ToText(100000 + i),
            ToText(100 + i),
            "顺路物流" + n,
            "010-" + ToText(5000000 + i),
            "KW" + n,
            Text("2012-03-") + (day < 10 ? "0" : "") + ToText(day)};
}
