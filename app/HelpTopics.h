#pragma once
// Which page of the manual belongs to which window: F1 in a window opens its page.

#include "ui/Help.h"

#include <span>

namespace app {

std::span<const ui::HelpTopic> helpTopics();

}  // namespace app
