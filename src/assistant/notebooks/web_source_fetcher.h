#pragma once

// Turns a pasted link into a title and a plain text to add as a source: the article of a web
// page, or the subtitles (else the description) of a YouTube or Bilibili video. It talks to
// the sites directly and sends only a browser-like User-Agent and Accept-Language: no
// tokens, no cookies.
#include "base/task.h"
#include "net/http_transport.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;

namespace hz::base { class Lane; }

namespace hz::assistant {

struct WebSourceResult {
  QString title;
  QString text;
  QString kind;  // "web", "youtube" or "bilibili"
  std::optional<QString> note;  // a remark for the user beside the success message
};

// A failure the user can act on; the message is a whole sentence to show as it is.
class WebSourceException : public std::runtime_error {
 public:
  explicit WebSourceException(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

class WebSourceFetcher {
 public:
  // Where the two video services live, and the limits of a fetch; tests point the hosts at
  // a local server.
  struct Options {
    QString bilibiliShortDomain = QStringLiteral("b23.tv");
    QString bilibiliDomain = QStringLiteral("bilibili.com");
    QString bilibiliApiBase = QStringLiteral("https://api.bilibili.com");
    QString bilibiliHome = QStringLiteral("https://www.bilibili.com/");
    QString youtubeDomain = QStringLiteral("youtube.com");
    QString youtubeShortHost = QStringLiteral("youtu.be");
    QString youtubeWebBase = QStringLiteral("https://www.youtube.com");
    int timeoutMs = 20000;          // a whole fetch, redirects included
    int resolveTimeoutMs = 15000;   // resolving a short link
    qint64 maxBodyBytes = 10 * 1024 * 1024;
    int maxRedirects = 10;
    base::Lane* lane = nullptr;  // where pages are read; this thread without
  };

  static const QByteArray kUserAgent;
  static const QByteArray kAcceptLanguage;
  static constexpr int kMinTextLength = 80;
  static constexpr int kMinDescriptionLength = 20;
  // Most characters an article keeps, and its title.
  static constexpr qsizetype kMaxArticleLength = 1000000;
  static constexpr qsizetype kMaxTitleLength = 500;

  // Without a client of its own the fetcher makes one.
  explicit WebSourceFetcher(QNetworkAccessManager* client = nullptr);
  WebSourceFetcher(QNetworkAccessManager* client, Options options);
  ~WebSourceFetcher();

  // The first http(s) link in a pasted text, or a bare domain with an optional path.
  static std::optional<QUrl> extractUrl(const QString& text);
  // Throws WebSourceException; a failed short-link resolution, an unreadable caption list
  // and a Bilibili answer that is not a JSON object throw other errors.
  base::Task<WebSourceResult> fetch(QUrl url);

  // A page that takes longer than this to read is given up.
  static constexpr int kExtractBudgetMs = 10000;
  // The title and article text of a page; throws WebSourceException, also when the page
  // takes longer than `budgetMs` to read.
  static WebSourceResult extractArticle(const QString& html, const QString& host, int budgetMs = kExtractBudgetMs);
  // The text of a body in the charset its Content-Type or <meta> names (UTF-8 by default).
  static QString decodeBody(const QByteArray& contentType, const QByteArray& body);

 private:
  struct Answer {
    int status = 0;
    QByteArray contentType;
    QByteArray location;
    QByteArray body;
    QUrl url;
  };
  // One GET; redirects followed when `follow`. Throws WebSourceException for the answers
  // the user should hear of, std::runtime_error for a failed connection when not `convert`.
  base::Task<Answer> request(QUrl url, net::HeaderList extraHeaders, int timeoutMs, bool follow, bool convert);
  base::Task<Answer> get(QUrl url, net::HeaderList extraHeaders = {});
  base::Task<QUrl> resolveRedirect(QUrl url);
  base::Task<WebSourceResult> fetchWebPage(QUrl url);
  base::Task<WebSourceResult> fetchYoutube(QUrl url);
  base::Task<WebSourceResult> fetchBilibili(QString videoId);
  base::Task<QStringList> bilibiliSubtitles(QString videoId, QString cid);

  bool hostIs(const QString& host, const QString& domain) const;

  std::unique_ptr<QNetworkAccessManager> ownClient_;
  QNetworkAccessManager* client_;
  Options options_;
};

}  // namespace hz::assistant
