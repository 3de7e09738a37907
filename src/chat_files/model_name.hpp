// The one model-name rule shared by every place that passes a model to an agent.
#pragma once

#include <string_view>

namespace zuvo::chat_files {

// 1 to 80 bytes; an ASCII letter or digit first, then ASCII letters, digits and - . / : @ _ only.
bool valid_model_name(std::string_view name);

}  // namespace zuvo::chat_files
