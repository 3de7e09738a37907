#include "terminals/screen_model.hpp"

#include <vterm.h>

namespace zuvo::terminals {

namespace {

int termprop_trampoline(VTermProp prop, VTermValue* value, void* user);

const VTermScreenCallbacks kCallbacks = {
    .damage = nullptr,
    .moverect = nullptr,
    .movecursor = nullptr,
    .settermprop = termprop_trampoline,
    .bell = nullptr,
    .resize = nullptr,
    .sb_pushline = nullptr,
    .sb_popline = nullptr,
};

}  // namespace

ScreenModel::ScreenModel(std::uint16_t rows, std::uint16_t cols) : rows_(rows), cols_(cols) {
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &ScreenModel::on_output, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

ScreenModel::~ScreenModel() { vterm_free(vt_); }

namespace {
int termprop_trampoline(VTermProp prop, VTermValue* value, void* user) {
  return ScreenModel::on_termprop_entry(static_cast<int>(prop), value, user);
}
}  // namespace

int ScreenModel::on_termprop_entry(int prop, void* value, void* self) {
  auto* model = static_cast<ScreenModel*>(self);
  auto* v = static_cast<VTermValue*>(value);
  if (prop == VTERM_PROP_CURSORVISIBLE) model->cursor_visible_ = v->boolean != 0;
  if (prop == VTERM_PROP_ALTSCREEN) model->alternate_ = v->boolean != 0;
  return 1;
}

void ScreenModel::on_output(const char* bytes, std::size_t len, void* self) {
  static_cast<ScreenModel*>(self)->replies_.append(bytes, len);
}

std::string ScreenModel::feed(std::string_view text) {
  replies_.clear();
  modes_.track(text);
  text = skip_.shorten(text, rows_, cols_, shortened_);
  text = vterm_guard_.filter(text, guarded_);
  vterm_input_write(vt_, text.data(), text.size());
  return std::move(replies_);
}

void ScreenModel::resize(std::uint16_t rows, std::uint16_t cols) {
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows_, cols_);
}

ScreenCell ScreenModel::cell(int row, int col) const {
  VTermScreenCell raw{};
  ScreenCell out;
  if (!vterm_screen_get_cell(screen_, VTermPos{row, col}, &raw)) return out;
  if (raw.chars[0] == static_cast<std::uint32_t>(-1)) {
    out.width = 0;
    return out;
  }
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i] != 0; ++i) out.text.push_back(raw.chars[i]);
  out.width = raw.width;
  out.italic = raw.attrs.italic != 0;
  return out;
}

std::optional<std::pair<int, int>> ScreenModel::cursor() const {
  if (!cursor_visible_) return std::nullopt;
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return std::pair{pos.row, pos.col};
}

}  // namespace zuvo::terminals
