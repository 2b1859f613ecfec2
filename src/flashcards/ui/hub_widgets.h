#pragma once

// Small widgets the flashcard pages share.
#include "kit/ui/tap_card.h"

namespace hz::flashcards {

using kit::sizedLabel;
using kit::TapCard;

}  // namespace hz::flashcards
