-- A question bank in the first layout: no set prompt, no explanation of a question, no star
-- on a record.
CREATE TABLE ai_collections (id TEXT PRIMARY KEY, type TEXT NOT NULL, name TEXT NOT NULL, bookTitle TEXT NOT NULL,
  chapterTitle TEXT NOT NULL, nodeTitle TEXT NOT NULL, count INTEGER NOT NULL, createdAt INTEGER NOT NULL);
CREATE TABLE questions (id TEXT PRIMARY KEY, bookTitle TEXT NOT NULL, chapterTitle TEXT NOT NULL, nodeTitle TEXT NOT NULL,
  questionText TEXT NOT NULL, options TEXT NOT NULL, correctAnswer TEXT NOT NULL, collectionId TEXT NOT NULL,
  createdAt INTEGER NOT NULL);
CREATE TABLE user_records (id TEXT PRIMARY KEY, questionId TEXT NOT NULL, selectedAnswer TEXT, isCorrect INTEGER NOT NULL,
  status INTEGER NOT NULL, updatedAt INTEGER NOT NULL);
INSERT INTO ai_collections VALUES ('s1', 'quiz', '心衰 (单选题)', '内科', '默认章节', '心衰', 2, 1000);
INSERT INTO questions VALUES ('q1', '内科', '默认章节', '心衰', '心衰最常见的诱因', '[{"label":"A","text":"感染"},{"label":"B","text":"劳累"}]', 'A', 's1', 1000);
INSERT INTO questions VALUES ('q2', '内科', '默认章节', '心衰', '洋地黄中毒表现', '[{"label":"A","text":"室早二联律"}]', 'A', 's1', 1000);
INSERT INTO user_records VALUES ('r1', 'q1', 'B', 0, 2, 5000);
INSERT INTO user_records VALUES ('r2', 'q2', NULL, 0, 0, 6000);
PRAGMA user_version = 1;
