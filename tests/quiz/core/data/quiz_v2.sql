-- A question bank as the version-2 layout stored it.
CREATE TABLE ai_collections (id TEXT PRIMARY KEY, type TEXT NOT NULL, name TEXT NOT NULL, bookTitle TEXT NOT NULL,
  chapterTitle TEXT NOT NULL, nodeTitle TEXT NOT NULL, customPrompt TEXT, count INTEGER NOT NULL, createdAt INTEGER NOT NULL);
CREATE TABLE questions (id TEXT PRIMARY KEY, bookTitle TEXT NOT NULL, chapterTitle TEXT NOT NULL, nodeTitle TEXT NOT NULL,
  questionText TEXT NOT NULL, options TEXT NOT NULL, correctAnswer TEXT NOT NULL, aiExplanation TEXT NOT NULL,
  collectionId TEXT NOT NULL, createdAt INTEGER NOT NULL,
  FOREIGN KEY (collectionId) REFERENCES ai_collections (id) ON DELETE CASCADE);
CREATE TABLE user_records (id TEXT PRIMARY KEY, questionId TEXT NOT NULL, selectedAnswer TEXT, isCorrect INTEGER NOT NULL,
  isFavorited INTEGER NOT NULL, status INTEGER NOT NULL, updatedAt INTEGER NOT NULL,
  FOREIGN KEY (questionId) REFERENCES questions (id) ON DELETE CASCADE);
INSERT INTO ai_collections VALUES ('s1', 'quiz', '心衰 (单选题)', '内科', '默认章节', '心衰', NULL, 2, 1000);
INSERT INTO questions VALUES ('q1', '内科', '默认章节', '心衰', '心衰最常见的诱因', '[{"label":"A","text":"感染"},{"label":"B","text":"劳累"}]', 'A', '感染最常见', 's1', 1000);
INSERT INTO questions VALUES ('q2', '内科', '默认章节', '心衰', '洋地黄中毒表现', '[{"label":"A","text":"室早二联律"}]', 'A', '', 's1', 1000);
INSERT INTO user_records VALUES ('r1', 'q1', 'B', 0, 0, 2, 5000);
INSERT INTO user_records VALUES ('r2', 'q2', NULL, 0, 1, 0, 6000);
PRAGMA user_version = 2;
