#pragma once

// Feedback on a map the AI generated, given when the user leaves its preview unsaved.
#include "base/json_fwd.h"
#include "base/task.h"

#include <QString>
#include <QStringList>

namespace hz::net { class HttpTransport; }

namespace hz::mindmap {

// The reasons offered, in the order shown.
const QStringList& mapFeedbackReasons();

struct MapFeedback {
  QStringList reasons;  // in the order offered
  QString comment;
  QString mapTitle;
  // Who sends it and from which build; the receiver does not trust them.
  QString userId;
  QString userEmail;
  QString clientVersion;
  QString createdAt;  // local ISO-8601
};

// The body of the app's feedback route (every value a text; the reasons and comment as JSON
// text in `content`).
base::Json mapFeedbackBody(const MapFeedback& feedback);

// Posts the body to the feedback route (8 s); true only when it was received.
base::Task<bool> sendMapFeedback(net::HttpTransport& transport, QString baseUrl, base::Json body);

// What the user is told on leaving: whether the feedback arrived, and that the generated
// map stays among the notes (leaving the preview only drops its unsaved changes).
QString discardedPreviewMessage(bool feedbackSent);

}  // namespace hz::mindmap
