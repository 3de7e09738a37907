#include "terminals/vterm_guard.hpp"

#include <algorithm>
#include <array>

namespace zuvo::terminals {

namespace {
constexpr char kGuardEsc = 0x1b;
constexpr char kCancel = 0x18;
constexpr char kSubstitute = 0x1a;
constexpr char kBell = 0x07;

// The status strings libvterm reports; it compares no more than the first three bytes of a request.
constexpr std::array<std::string_view, 6> kReportedStatus = {"", "m", "r", "s", " q", "\"q"};
constexpr std::size_t kRequestKept = 3;

bool is_csi_argument(unsigned char c) { return (c >= '0' && c <= '9') || c == ';'; }

// The text as it goes to the emulator: `text` itself until the first edit, then a copy in `scratch`.
class GuardedText {
 public:
  GuardedText(std::string_view text, std::string& scratch) : text_(text), scratch_(scratch) {}

  void replace(std::size_t at, char byte) {
    copy_to(at);
    scratch_.push_back(byte);
    copied_to_ = at + 1;
  }
  void insert_before(std::size_t at, char byte) {
    copy_to(at);
    scratch_.push_back(byte);
  }
  std::string_view result() {
    if (!edited_) return text_;
    copy_to(text_.size());
    return scratch_;
  }

 private:
  void copy_to(std::size_t at) {
    if (!edited_) scratch_.clear();
    edited_ = true;
    scratch_.append(text_.substr(copied_to_, at - copied_to_));
    copied_to_ = at;
  }

  std::string_view text_;
  std::string& scratch_;
  std::size_t copied_to_ = 0;
  bool edited_ = false;
};
}  // namespace

bool VtermGuard::status_request_is_reported() const {
  return std::ranges::find(kReportedStatus, request_) != kReportedStatus.end();
}

std::string_view VtermGuard::filter(std::string_view text, std::string& scratch) {
  GuardedText guarded(text, scratch);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == kCancel || c == kSubstitute) {
      parse_ = Parse::Ground;
      continue;
    }
    switch (parse_) {
      case Parse::Ground:
        if (c == kGuardEsc) {
          parse_ = Parse::Escape;
        } else if (c >= 0x20 && c < 0x7f) {
          last_glyph_ascii_ = true;
        } else if (c >= 0xc2) {
          last_glyph_ascii_ = false;  // the lead byte of a non-ASCII character
        }
        break;
      case Parse::EscapeInString:
        if (c == '\\') {
          parse_ = Parse::Ground;
          break;
        }
        // Anything else ends the string and starts an escape sequence.
        [[fallthrough]];
      case Parse::Escape:
        parse_ = Parse::Escape;
        if (c == '[') {
          parse_ = Parse::Csi;
          csi_is_plain_ = true;
        } else if (c == 'P') {
          parse_ = Parse::DcsHeader;
          dcs_header_.clear();
        } else if (c == ']' || c == '_' || c == '^' || c == 'X') {
          parse_ = Parse::String;
        } else if (c >= 0x30 && c < 0x7f) {
          parse_ = Parse::Ground;
        }
        break;
      case Parse::Csi:
        if (c == kGuardEsc) {
          parse_ = Parse::Escape;
        } else if (c >= 0x40 && c < 0x7f) {
          parse_ = Parse::Ground;
          if (c == 'b' && csi_is_plain_ && !last_glyph_ascii_) guarded.replace(i, kCancel);
        } else if (c >= 0x20 && !is_csi_argument(c)) {
          csi_is_plain_ = false;
        }
        break;
      case Parse::DcsHeader:
        if (c == kBell) {
          parse_ = Parse::Ground;
        } else if (c == kGuardEsc) {
          parse_ = Parse::EscapeInString;
        } else if (c >= 0x20 && c < 0x40) {
          if (dcs_header_.size() < 2) dcs_header_.push_back(static_cast<char>(c));
        } else if (c >= 0x40 && c < 0x7f) {
          parse_ = dcs_header_ == "$" && c == 'q' ? Parse::StatusRequest : Parse::String;
          request_.clear();
        }
        break;
      case Parse::StatusRequest:
        if (c == kBell || c == kGuardEsc) {
          if (!status_request_is_reported()) guarded.insert_before(i, kCancel);
          parse_ = c == kGuardEsc ? Parse::EscapeInString : Parse::Ground;
        } else if (request_.size() < kRequestKept) {
          request_.push_back(static_cast<char>(c));
        }
        break;
      case Parse::String:
        if (c == kBell) parse_ = Parse::Ground;
        if (c == kGuardEsc) parse_ = Parse::EscapeInString;
        break;
    }
  }
  return guarded.result();
}

}  // namespace zuvo::terminals
