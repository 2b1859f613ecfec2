#pragma once

#include "backend_context.h"

namespace hzb {

// POST /api/pdf_annotation/upload_image and delete_image (node pictures in the private
// bucket "mindmap_images", answered with signed addresses; deletes by their owner only),
// and the pre-signed object-storage file of the starter map. With the test routes:
// POST /test/starter_map puts that file and answers its pre-signed address.
void registerImageRoutes(httplib::Server& server, Context& ctx);

}  // namespace hzb
