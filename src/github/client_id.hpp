// The client id of the program's GitHub application, a setting of the build (the CMake option
// githubClientId) carried in the embedded back-end configuration text.
#pragma once

#include <string>
#include <string_view>

namespace zuvo::github {

// The string under "githubClientId" of a configuration text that is one JSON object; empty when
// the key is absent, null or present twice, or the text is not such an object.
std::string client_id_from_config(std::string_view config_text);

// From this build's embedded configuration.
std::string github_client_id();

// Not blank once trimmed.
bool client_id_configured(std::string_view id);

}  // namespace zuvo::github
