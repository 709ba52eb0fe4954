#pragma once
// Arrays as the program counts them: members from 1. An index outside the members is the
// runtime's fault report (code 1 above the count, code 4 below 1), never a stray read.

#include <string>
#include <vector>

#include "platform/forms/runtime.h"

template <typename T>
const T& ArrayMember(const std::vector<T>& array, int index) {
    if (index < 1) RaiseRuntimeFault(4, "数组成员 " + std::to_string(index) + " 小于 1");
    if (static_cast<std::size_t>(index) > array.size())
        RaiseRuntimeFault(
            1, "数组成员 " + std::to_string(index) + " 超过成员数 " + std::to_string(array.size()));
    return array[static_cast<std::size_t>(index) - 1];
}

template <typename T>
T& ArrayMember(std::vector<T>& array, int index) {
    const std::vector<T>& members = array;
    return const_cast<T&>(ArrayMember(members, index));
}
