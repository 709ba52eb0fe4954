#pragma once
// A grid column's pick list: program texts packed one after another, so that a list of a million
// choices costs its bytes and an offset each. For platform sources only.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class PickList {
public:
    void Add(std::string_view text) {
        m_bytes.append(text);
        m_ends.push_back(m_bytes.size());
    }
    int Count() const { return static_cast<int>(m_ends.size()); }
    bool Empty() const { return m_ends.empty(); }
    // The choice's text; "" outside the list.
    std::string_view At(int choice) const {
        if (choice < 0 || choice >= Count()) return {};
        const std::size_t end = m_ends[static_cast<std::size_t>(choice)];
        const std::size_t begin = choice == 0 ? 0 : m_ends[static_cast<std::size_t>(choice) - 1];
        return std::string_view(m_bytes).substr(begin, end - begin);
    }

private:
    std::string m_bytes;
    std::vector<std::size_t> m_ends;
};
