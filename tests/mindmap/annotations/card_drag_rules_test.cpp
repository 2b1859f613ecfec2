/*
 * Pins the rules for dragging a card: when a press counts as a move, which card the pointer would
 * drop on, and how fast the view scrolls near its edges. The rules are free functions fed plain
 * points, rectangles and sizes, so the tests share no state. Target choice and scrolling also take
 * the moved flag, and give no target and no speed while it is false.
 */
#include "mindmap/annotations/card_drag_rules.h"

#include <gtest/gtest.h>

namespace hz::mindmap::carddrag {
namespace {

TEST(CardDragRules, APressMovesBeyondEightUnits) {
  EXPECT_EQ(kHoldMs, 350);
  EXPECT_FALSE(hasMoved(QPointF(0, 0), QPointF(8, 0)));
  EXPECT_FALSE(hasMoved(QPointF(0, 0), QPointF(4, 6)));  // 7.2
  // Neither axis passes 8 here, so the distance has to be measured along the diagonal; exactly 8,
  // as above, is still a press.
  EXPECT_TRUE(hasMoved(QPointF(0, 0), QPointF(6, 6)));   // 8.5
}

TEST(CardDragRules, DropTargetWithinReachAndSticky) {
  // A card 100 × 40 alone, then with B 100 to its right.
  const std::vector<Candidate> alone = {{"a", QRectF(0, 0, 100, 40)}};
  const std::vector<Candidate> pair = {{"a", QRectF(0, 0, 100, 40)}, {"b", QRectF(200, 0, 100, 40)}};
  struct Case {
    const std::vector<Candidate>* cards;
    QPointF pointer;
    QString current;
    bool moved;
    int expected;
  };
  // Being held takes 12 off a card's distance. At x = 155 A is 55 away and B 45, but a held A
  // counts as 43 and stays; at 160 it counts as 48 against B's 40 and loses.
  for (const Case& c : {
           Case{&alone, QPointF(150, 20), {}, true, 0},    // 50 right of A
           Case{&alone, QPointF(160, 20), {}, true, -1},   // 60: nothing within 56
           Case{&alone, QPointF(167, 20), "a", true, 0},   // 67, A held: 55
           Case{&alone, QPointF(169, 20), "a", true, -1},  // 69, A held: 57
           Case{&alone, QPointF(50, 20), {}, false, -1},   // not moved: no target
           Case{&alone, QPointF(50, 20), {}, true, 0},     // inside: distance 0
           Case{&pair, QPointF(150, 20), {}, true, 0},     // equal distances: the first visited
           Case{&pair, QPointF(160, 20), {}, true, 1},     // B nearer
           Case{&pair, QPointF(155, 20), "a", true, 0},    // B nearer by 10: A stays
           Case{&pair, QPointF(160, 20), "a", true, 1},    // B nearer by 20
       }) {
    EXPECT_EQ(chooseTarget(c.pointer, *c.cards, c.current, c.moved), c.expected)
        << c.pointer.x() << " " << c.current.toStdString();
  }
}

TEST(CardDragRules, EdgeScrollSpeeds) {
  const QSizeF view(800, 600);
  struct Case {
    QPointF at;
    bool moved;
    QPointF velocity;
  };
  // The speeds fit 16 × (70 − d) / 50 for a distance d from the edge: 16 at 20, 19.2 at 10, 22.4
  // at 0. At −200 that would be 86.4, but 40 is the cap. The sign is positive at the left edge and
  // negative at the bottom.
  for (const Case& c : {Case{QPointF(20, 300), true, QPointF(16, 0)}, Case{QPointF(70, 70), true, QPointF(0, 0)},
                        Case{QPointF(0, 300), true, QPointF(22.4, 0)}, Case{QPointF(400, 590), true, QPointF(0, -16 * 1.2)},
                        Case{QPointF(20, 300), false, QPointF(0, 0)}, Case{QPointF(-200, 300), true, QPointF(40, 0)}}) {
    const QPointF v = edgeScrollVelocity(c.at, view, c.moved);
    EXPECT_NEAR(v.x(), c.velocity.x(), 1e-9) << c.at.x() << "," << c.at.y();
    EXPECT_NEAR(v.y(), c.velocity.y(), 1e-9) << c.at.x() << "," << c.at.y();
  }
}

}  // namespace
}  // namespace hz::mindmap::carddrag
