#pragma once
// Copies a template screen byte for byte, replacing a bar followed by one of
// the codes of template_codes.h with its text. The template ends at its first Ctrl-Z or at its
// physical end. Bytes are fed in pieces of any size, so the expander works
// on a stream.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "generator/template_codes.h"

namespace tvx {

class TemplateExpander {
 public:
  explicit TemplateExpander(TemplateValues values) : values_(std::move(values)) {}

  // Expands bytes into out (any type with Put(uint8_t) and
  // Put(std::string_view)); returns false once the template has ended.
  template <typename Sink>
  bool Feed(std::span<const uint8_t> bytes, Sink& out);
  // The physical end: a bar still waiting for its code is written as read.
  template <typename Sink>
  void Finish(Sink& out);

 private:
  static constexpr uint8_t kBar = '|';
  static constexpr uint8_t kReturn = 13;
  static constexpr uint8_t kCtrlZ = 26;

  const std::string* Replacement() const;
  template <typename Sink>
  void WriteBar(Sink& out);

  TemplateValues values_;
  bool in_code_ = false;  // a bar was read; its code is being read
  std::array<uint8_t, 2> code_{};
  size_t code_length_ = 0;
  bool ended_ = false;
};

template <typename Sink>
void TemplateExpander::WriteBar(Sink& out) {
  out.Put(kBar);
  for (size_t i = 0; i < code_length_; ++i) out.Put(code_[i]);
  in_code_ = false;
}

template <typename Sink>
bool TemplateExpander::Feed(std::span<const uint8_t> bytes, Sink& out) {
  for (const uint8_t byte : bytes) {
    if (ended_) break;
    if (in_code_) {
      // A CR or a Ctrl-Z ends the code early and is then read as usual.
      if (byte != kReturn && byte != kCtrlZ) {
        code_[code_length_++] = byte;
        if (code_length_ == 2) {
          if (const std::string* text = Replacement()) {
            out.Put(*text);
            in_code_ = false;
          } else {
            WriteBar(out);
          }
        }
        continue;
      }
      WriteBar(out);
    }
    if (byte == kCtrlZ) {
      ended_ = true;
    } else if (byte == kBar) {
      in_code_ = true;
      code_length_ = 0;
    } else {
      out.Put(byte);
    }
  }
  return !ended_;
}

template <typename Sink>
void TemplateExpander::Finish(Sink& out) {
  if (in_code_) WriteBar(out);
}

}  // namespace tvx
