#pragma once

namespace hz::media {

// Where a picture stands: being found, fetched or decoded; shown; not found or not fetched;
// found but not a picture that decodes; a path of another computer with no copy here.
enum class PictureState { loading, ready, failed, unreadable, elsewhere };

}  // namespace hz::media
