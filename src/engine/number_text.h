#pragma once
#include <charconv>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace jade::number_text {

// Numbers in the files the game writes itself: no locale can change them (std::to_chars and
// std::from_chars), floats in their shortest text that reads back exactly, and a read takes the
// whole text or fails.

template <typename Number>
void Append(std::string& out, Number value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

template <typename Number>
bool Parse(std::string_view text, Number& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  std::from_chars_result r;
  if constexpr (std::is_floating_point_v<Number>)
    r = std::from_chars(text.data(), end, out, std::chars_format::general);
  else
    r = std::from_chars(text.data(), end, out);
  return r.ec == std::errc() && r.ptr == end;
}

}  // namespace jade::number_text
