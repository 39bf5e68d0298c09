// The learning games: Math Challenge, Word Scramble and Typing Race, each
// driven in its real page, with a seeded random source where draws matter.

#include <gtest/gtest.h>

#include <string>

#include "e2e/desktop/real_input.h"
#include "e2e/games/game_helpers.h"

namespace kalmora::testing {
namespace {

// ---- Math Challenge ---------------------------------------------------------

class MathChallenge : public GameTest {
 protected:
  // GoogleTest calls this before each test of the fixture, so a test body can use the page's
  // globals, such as `makeProblem` and `answer`, straight away.
  void SetUp() override { open_game(browser, "math-quiz.html"); }
};

TEST_F(MathChallenge, ProblemsStayInTheirRangesForEveryOperation) {
  // The bounds hang together. For "-" the second number may equal the first but not exceed it, so
  // answers run from 0 to 59 - 1 = 58. For "÷" the first number is divisor times answer, both up
  // to 12, which gives 1 to 144.
  const struct {
    const char* op;
    int a_lo, a_hi, b_lo, b_hi, ans_lo, ans_hi;
  } cases[] = {
      {"+", 1, 50, 1, 50, 2, 100},
      {"-", 10, 59, 1, 59, 0, 58},
      {"×", 1, 12, 1, 12, 1, 144},
      {"÷", 1, 144, 1, 12, 1, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.op);
    // The extremes start crossed, at 1e9 and -1e9, so the first draw replaces both. The answer is
    // worked out again from `a` and `b`, not taken from the page. The text must match to the
    // character, and a subtraction with `b` above `a` is a fault of its own.
    json out = run(seed_random(7) + "const op = " + json(c.op).dump() + R"(;
        const seen = {a: [1e9, -1e9], b: [1e9, -1e9], ans: [1e9, -1e9]};
        const bad = [];
        const widen = (k, v) => { seen[k][0] = Math.min(seen[k][0], v); seen[k][1] = Math.max(seen[k][1], v); };
        for (let n = 0; n < 20000; n++) {
          const p = makeProblem(op);
          const exact = {'+': p.a + p.b, '-': p.a - p.b, '×': p.a * p.b, '÷': p.a / p.b}[op];
          if (exact !== p.answer || p.text !== `${p.a} ${op} ${p.b} = ?` || p.b > p.a && op === '-')
            bad.push(p);
          widen('a', p.a); widen('b', p.b); widen('ans', p.answer);
        }
        return {seen, bad: bad.slice(0, 3)};)");
    EXPECT_EQ(out["bad"], json::array());
    // Equality, not a mere bound: both ends must actually be drawn, so a range that became too
    // narrow fails as well as one too wide. The 20000 draws make rare ends likely to turn up, and
    // the fixed seed makes the result repeat.
    EXPECT_EQ(out["seen"]["a"], json::array({c.a_lo, c.a_hi}));
    EXPECT_EQ(out["seen"]["b"], json::array({c.b_lo, c.b_hi}));
    EXPECT_EQ(out["seen"]["ans"], json::array({c.ans_lo, c.ans_hi}));
  }
}

TEST_F(MathChallenge, EachDifficultyAsksItsOwnOperations) {
  // The operator is the second word of the question's text, so "3 + 4 = ?" gives "+". Each level
  // button is clicked first, because `makeQuestion` is given the page's current `difficulty`. The
  // second part of each entry lists the buttons marked `on`, which must be just the one clicked.
  json out = run(seed_random(3) + R"(
      const ops = {};
      for (const b of document.querySelectorAll('.level')) {
        b.click();
        const set = new Set();
        for (let n = 0; n < 400; n++) set.add(makeQuestion(difficulty).text.split(' ')[1]);
        ops[b.textContent] = [[...set].sort().join(''),
            [...document.querySelectorAll('.level.on')].map(x => x.textContent)];
      }
      return ops;)");
  // The raw string needs its `json` delimiter, since a label such as "Easy (+ −)" holds a bracket
  // followed by a quote, which would end a plain one. The labels use the typographic minus and the
  // questions the ASCII hyphen, so the two must not be made alike.
  EXPECT_EQ(out, json::parse(R"json({"Easy (+ −)": ["+-", ["Easy (+ −)"]],
                                 "Medium (+ − ×)": ["+-×", ["Medium (+ − ×)"]],
                                 "Hard (+ − × ÷)": ["+-×÷", ["Hard (+ − × ÷)"]]})json"));
}

TEST_F(MathChallenge, ChoicesAreFourDistinctNonNegativeValuesAroundTheAnswer) {
  // Answers 0, 1 and 3 lie closer than 5 to zero, so their lower choices are cut off there; 20 and
  // 144 have the full span on both sides.
  for (int answer : {0, 1, 3, 20, 144}) {
    SCOPED_TRACE(answer);
    json out = run(seed_random(answer + 11) + "const ans = " + std::to_string(answer) + R"(;
        const bad = [], wrongSeen = new Set();
        for (let n = 0; n < 500; n++) {
          const c = makeChoices(ans);
          const wrongs = c.filter(v => v !== ans);
          if (c.length !== 4 || new Set(c).size !== 4 || !c.includes(ans) ||
              c.some(v => v < 0 || Math.abs(v - ans) > 5)) bad.push(c);
          wrongs.forEach(v => wrongSeen.add(v));
        }
        return {bad: bad.slice(0, 3), wrong: [...wrongSeen].sort((x, y) => x - y)};)");
    EXPECT_EQ(out["bad"], json::array());
    json expected = json::array();
    // Builds the values within 5 of the answer, without the answer and without negatives. For 1
    // that is 0, 2, 3, 4, 5, 6; for 20 it is the ten values 15 to 25 without 20. The ascending
    // order matches the script's numeric sort.
    for (int v = std::max(0, answer - 5); v <= answer + 5; ++v)
      if (v != answer) expected.push_back(v);
    EXPECT_EQ(out["wrong"], expected) << "every wrong value near the answer is drawn";
  }
}

// The steps share one page and build on each other: the right answer in the first question gives
// the score of 1 that the time-up lines at the end repeat.
TEST_F(MathChallenge, ARoundPlayedWithClicksToItsEnd) {
  EXPECT_EQ(run("return [document.title, $('problem').textContent, $('choices').children.length]"),
            json::array({"Math Challenge", "Press Start to begin!", 0}));
  // Start, the right choice and a second choice are clicked in one script, so the page's timers
  // cannot bring the next question in between. The right button is found by comparing its number
  // with the page's `answer`.
  EXPECT_EQ(run(seed_random(5) + dom_click("$('start')") + R"(
      const right = [...document.querySelectorAll('.choice')].find(b => +b.textContent === answer);
      )" + dom_click("right") +
                R"(
      const others = [...document.querySelectorAll('.choice')].filter(b => b !== right);
      )" + dom_click("others[0]") +
                R"(
      return [right.className, others.map(b => b.disabled), $('correct').textContent,
              $('wrong').textContent, $('feedback').textContent];)"),
            json::parse(R"(["choice right", [true, true, true], "1", "0", "✅ Correct!"])"))
      << "a second click in the same question counts nothing";
  // Answering disables the choices, so the absence of a disabled one shows that a new question is
  // up. Without this wait the next click would land on the question already answered.
  ASSERT_TRUE(wait_until(
      [&] { return run("return document.querySelector('.choice:disabled') === null") == true; },
      3s))
      << "the next question comes after its pause";
  // By now `answer` belongs to the second question. After a wrong click the page must mark the
  // clicked button wrong and also mark exactly one other button right, the one that carries the
  // answer.
  json wrong = run(R"(
      const bad = [...document.querySelectorAll('.choice')].find(b => +b.textContent !== answer);
      )" + dom_click("bad") +
                   R"(
      return [bad.className, document.querySelectorAll('.choice.right').length,
              +document.querySelector('.choice.right').textContent === answer,
              $('feedback').textContent === '❌ Answer was ' + answer, $('wrong').textContent];)");
  EXPECT_EQ(wrong, json::parse(R"(["choice wrong", 1, true, true, "1"])"));
  // The last second of the round.
  EXPECT_EQ(run(R"(timeLeft = 11; tick();
      const bar = [$('bar').className, $('time').textContent];
      timeLeft = 1; tick();
      const end = [$('feedback').textContent, $('problem').textContent,
                   $('choices').children.length, playing];
      nextQuestion();
      return [bar, end, $('problem').textContent];)"),
            json::parse(R"([["low", "10"], ["⏰ Time up! Score: 1", "🎉 1 correct!", 0, false],
                            "🎉 1 correct!"])"));
}

TEST_F(MathChallenge, RestartCancelsTheLastGamesPendingQuestion) {
  // All three clicks run in one script, so the pause after the first answer cannot end before the
  // second Start. The values returned are those of the new game's first question.
  json before = run(dom_click("$('start')") + dom_click("document.querySelector('.choice')") +
                    dom_click("$('start')") +
                    "return [$('problem').textContent, $('correct').textContent, "
                    "$('wrong').textContent];");
  // Lets the page run for a second, time for a timer left from the first game to fire and replace
  // the question.
  pump_for(1000ms);
  json after =
      run("return [$('problem').textContent, $('correct').textContent, "
          "$('wrong').textContent];");
  EXPECT_EQ(after, before) << "the first question of the new game was replaced";
  // The first choice may happen to be the right one; after the second Start the count must read
  // nought either way.
  EXPECT_EQ(before[1], "0");
}

// ---- Word Scramble ----------------------------------------------------------

class WordScramble : public GameTest {
 protected:
  void SetUp() override { open_game(browser, "word-scramble.html"); }
  // The current word's letters picked by tile clicks, in the word's order.
  json spell(const std::string& word) {
    // `free` holds the indices of letters not yet picked. Taking an index out after its use makes
    // a repeated letter, such as the second P of APPLE, use another tile. The word must be
    // spellable from tiles that are still free: with no match `findIndex` gives -1, `tile` is
    // undefined and the script throws. The joined guess is returned for the caller to check.
    return run("const word = " + json(word).dump() + R"(;
        const free = [...letters.keys()];
        for (const ch of word) {
          const k = free.findIndex(i => letters[i] === ch);
          const tile = $('tiles').children[free[k]];
          free.splice(k, 1);
          tile.dispatchEvent(new MouseEvent('click', {bubbles: true}));
        }
        return guess.join('');)");
  }
};

TEST_F(WordScramble, TheWordListHasItsTwentyFiveEntries) {
  // The first 22 words stand in strictly ascending order, which also rules out duplicates among
  // them; the last three follow outside that order and are named one by one. The shape check wants
  // five capital letters and a hint of two to four words. Changing the list means changing these
  // values with it.
  json out = run(R"(return {
      n: WORDS.length,
      shape: WORDS.every(e => /^[A-Z]{5}$/.test(e.w) && e.h.split(' ').length >= 2 &&
                              e.h.split(' ').length <= 4),
      initials: WORDS.slice(0, 22).map(e => e.w[0]).join(''),
      sorted: WORDS.slice(0, 22).every((e, i, a) => !i || a[i - 1].w < e.w),
      last: WORDS.slice(22).map(e => e.w),
      told: ['APPLE', 'OCEAN', 'QUEEN', 'ZEBRA', 'SMILE'].map(w => WORDS.find(e => e.w === w).h)};)");
  EXPECT_EQ(out, json::parse(R"({"n": 25, "shape": true, "initials": "ABCDEFGHJKLMNOPQRSTWWZ",
      "sorted": true, "last": ["BRAIN", "SPACE", "SMILE"],
      "told": ["A red fruit", "Very big water", "Royal woman", "Black and white animal",
               "Happy face"]})"));
}

TEST_F(WordScramble, TheScrambleNeverSpellsTheWord) {
  // A source that leaves the shuffle in order, the case the swap exists for,
  // and seeded ones; the fixtures begin with two equal letters.
  const char* sources[] = {"Math.random = () => 0.99999;", "", ""};
  int seed = 1;
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    // Each round uses either the entry's own script or the next seed. Sorted letters are compared
    // too, so a scramble that loses or doubles a letter fails even if it differs from the word. In
    // EERIE, LLAMA and OOZES, exchanging the first two letters would give the same word back, so a
    // swap has to look further.
    json out = run(std::string(*source ? source : seed_random(seed++)) + R"(
        const bad = [];
        for (const word of WORDS.map(e => e.w).concat(['EERIE', 'LLAMA', 'OOZES'])) {
          for (let n = 0; n < 50; n++) {
            const s = scramble(word);
            if (s.join('') === word || [...s].sort().join('') !== [...word].sort().join(''))
              bad.push([word, s.join('')]);
          }
        }
        return bad.slice(0, 5);)");
    EXPECT_EQ(out, json::array());
  }
}

TEST_F(WordScramble, TilesSlotsAndCheckWithClicks) {
  // A four-letter guess, then its third slot clicked: the fourth letter moves
  // into its place and its tile is free again.
  json out = run(seed_random(9) + R"(newWord();
      const tiles = () => [...$('tiles').children];
      for (const k of [0, 1, 2, 3]) tiles()[k].dispatchEvent(new MouseEvent('click', {bubbles: true}));
      const four = guess.join('');
      $('slots').children[2].dispatchEvent(new MouseEvent('click', {bubbles: true}));
      return [four, guess.join(''), used, tiles().map(t => t.classList.contains('used')),
              [...$('slots').children].map(s => s.textContent)];)");
  // Stops with the value printed if the script gave something other than an array, before the
  // indexing below.
  ASSERT_TRUE(out.is_array()) << out;
  const std::string four = out[0];
  // Taking out the third letter closes the gap: a guess of WXYZ becomes WXZ.
  EXPECT_EQ(out[1], four.substr(0, 2) + four.substr(3, 1));
  // `used` lists tile indices in the order of the guess, so 2 drops out and 3 moves up behind 1.
  // It has to stay in step with the letters of `guess`.
  EXPECT_EQ(out[2], json::array({0, 1, 3}));
  // Tile 2 is free again, and tile 4 was not picked at all.
  EXPECT_EQ(out[3], json::array({true, true, false, true, false}));
  EXPECT_EQ(out[4], json::array({four.substr(0, 1), four.substr(1, 1), four.substr(3, 1), "", ""}));

  // Only three of the five slots are filled at this point, so Check refuses to judge the word.
  EXPECT_EQ(run(dom_click("$('check')") + "return $('feedback').textContent"), "Fill all letters!");
  look("word_scramble.png");
  // The comparison is made in the page, because the word depends on the draw and only the page
  // knows its hint and first letter.
  EXPECT_EQ(run(dom_click("$('hintBtn')") + "return $('hint').textContent === '💡 Hint: ' + "
                                            "current.h + ' (starts with ' + current.w[0] + ')'"),
            true);

  // A wrong full guess: the streak resets, the score stays, the guess stays;
  // with every slot filled a tile click does nothing.
  json wrong = run(R"(score = 3; streak = 2; clearGuess();
      for (const t of [...$('tiles').children]) t.dispatchEvent(new MouseEvent('click', {bubbles: true}));
      const full = guess.join('');
      pickTile(0);
      )" + dom_click("$('check')") +
                   R"(
      return [full === letters.join(''), guess.join('') === full, score, streak,
              $('feedback').textContent, full === current.w];)");
  // The first two values show that picking the tiles in order gives `letters` and that the extra
  // `pickTile(0)` added nothing. The last confirms that the guess really was wrong, as a scramble
  // differs from its word.
  EXPECT_EQ(wrong, json::parse(R"([true, true, 3, 0, "❌ Try again!", false])"));

  // The wrong guess still holds every tile, so it has to be cleared before `spell` can find free
  // ones.
  run("clearGuess(); return 1");
  std::string word = run("return current.w");
  EXPECT_EQ(spell(word), word);
  // Counts on from the values planted above: the score goes from 3 to 4, and the streak from its
  // reset 0 to 1.
  EXPECT_EQ(run(dom_click("$('check')") +
                "return [score, streak, $('feedback').textContent, $('score').textContent]"),
            json::array({4, 1, "✅ Correct! → " + word, "4"}));
  ASSERT_TRUE(wait_until([&] { return run("return guess.length === 0 && !pending") == true; }, 3s))
      << "a new word follows";
}

TEST_F(WordScramble, NothingActsOnASolvedOrSkippedWordWhileTheNextIsPending) {
  std::string word = run("return current.w");
  ASSERT_EQ(spell(word), word);
  // One script again, so all the clicks fall within the pause. The second Check, the Skip and the
  // click on a filled slot must change nothing: one point, no skip, and the guess still whole.
  json out = run(dom_click("$('check')") + dom_click("$('check')") + dom_click("$('skip')") +
                 dom_click("$('slots').children[0]") + R"(
      return [score, streak, skipped, guess.join(''), $('feedback').textContent];)");
  EXPECT_EQ(out, json::array({1, 1, 0, word, "✅ Correct! → " + word}));

  ASSERT_TRUE(wait_until([&] { return run("return !pending") == true; }, 3s));
  // The second Skip and the tile click come while the new word is pending and must be ignored. The
  // streak of 1 from the solved word falls to 0. `current` is still the skipped word here, which
  // is why the feedback can be compared with it.
  json skipped = run(dom_click("$('skip')") + dom_click("$('skip')") + R"(
      $('tiles').children[0].dispatchEvent(new MouseEvent('click', {bubbles: true}));
      return [skipped, streak, guess.length, $('feedback').textContent === 'Skipped: ' + current.w];)");
  EXPECT_EQ(skipped, json::array({1, 0, 0, true}));
  ASSERT_TRUE(wait_until([&] { return run("return !pending") == true; }, 3s));
  // Runs on after the new word has come, so that a second replacement or skip left over from the
  // doubled click would show up in the values below.
  pump_for(900ms);
  EXPECT_EQ(run("return [skipped, $('feedback').textContent]"), json::array({1, ""}))
      << "one skip, one new word";
}

// ---- Typing Race ------------------------------------------------------------

class TypingRace : public GameTest {
 protected:
  void SetUp() override { open_game(browser, "typing-race.html"); }
};

TEST_F(TypingRace, TheWordBankHasItsSeventySevenWords) {
  // There are 77 entries but 76 distinct words, so one word stands in the bank twice. The lengths
  // add up to the same total: 1 + 64 + 12 = 77. Object keys reach the test as strings, hence the
  // quoted lengths.
  EXPECT_EQ(run(R"(const len = {};
      BANK.forEach(w => { len[w.length] = (len[w.length] || 0) + 1; });
      return [BANK.length, new Set(BANK).size, len, BANK.every(w => /^[a-z]+$/.test(w)),
              ['apple', 'banana', 'garden', 'glow', 'waltz'].every(w => BANK.includes(w))];)"),
            json::parse(R"([77, 76, {"4": 1, "5": 64, "6": 12}, true, true])"));
}

TEST_F(TypingRace, LettersAreColouredByTheTypedPrefix) {
  // Typed letters are judged by position, the letter after them is the cursor, and the rest are
  // dim. For "tx" against "tiger", t is ok, x is bad, g is the cursor, then two dim. Once five or
  // more letters are typed there is no cursor, and any beyond the fifth are left out.
  const struct {
    const char* typed;
    const char* classes;  // one letter per letter of "tiger": o ok, c cur, b bad, d dim
  } cases[] = {
      {"", "cdddd"},      {"t", "ocddd"},       {"tig", "ooocd"},  {"tiger", "ooooo"},
      {"x", "bcddd"},     {"tx", "obcdd"},      {"txge", "obbbc"}, {"tigerx", "ooooo"},
      {"tigxr", "ooobb"}, {"xxxxxxx", "bbbbb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Reduces each class to its first letter, so that a whole row compares as one five-letter
    // string.
    EXPECT_EQ(run("return letterClasses('tiger', " + json(c.typed).dump() +
                  ").map(k => k === 'cur' ? 'c' : k[0]).join('')"),
              c.classes);
  }
  // The page draws the same classes.
  EXPECT_EQ(run("words[index] = 'tiger'; onInput('tx'); "
                "return [...$('word').children].map(s => s.className)"),
            json::parse(R"(["ok", "bad", "cur", "dim", "dim"])"));
}

TEST_F(TypingRace, WpmAndAccuracyRoundHalvesUpward) {
  // The halves are what matter: 1 of 8 is 12.5% and gives 13, 29 of 200 is 14.5% and gives 15. One
  // word in 8 seconds is 7.5 a minute and gives 8, and 3 in 40 seconds is 4.5 and gives 5. With
  // nothing attempted, accuracy counts as 100 instead of dividing by zero.
  const struct {
    const char* expr;
    int value;
  } cases[] = {
      {"accuracyOf(23, 40)", 58},  // 57.5, which floating point puts just below
      {"accuracyOf(1, 8)", 13},   {"accuracyOf(29, 200)", 15}, {"accuracyOf(1, 3)", 33},
      {"accuracyOf(2, 3)", 67},   {"accuracyOf(0, 5)", 0},     {"accuracyOf(0, 0)", 100},
      {"accuracyOf(5, 5)", 100},  {"wpmOf(1, 8)", 8},          {"wpmOf(3, 40)", 5},
      {"wpmOf(10, 60)", 10},      {"wpmOf(7, 9)", 47},         {"wpmOf(0, 30)", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(run(std::string("return ") + c.expr), c.value) << c.expr;
}

// Types one word right, one wrong and one empty, then sets `timeLeft` by hand to reach the end
// without waiting. The expected speeds fit a 60-second round: one word is 2 a minute after 30
// seconds and 1 after 60.
TEST_F(TypingRace, TypingWithTheKeyboardScoresWholeWords) {
  // The keys typed below are real input and go to the focused window, so the game's window must
  // have the focus first.
  ASSERT_TRUE(focus_window(browser, kGame));
  run(seed_random(21) + "startGame(); return 1");
  EXPECT_EQ(run("return [document.activeElement.id, started, countdown]"),
            json::array({"typed", false, nullptr}))
      << "the clock waits for the first key";
  std::string first = run("return words[0]");
  std::string second = run("return words[1]");
  std::string third = run("return words[2]");

  // Only two letters go in at first, so that the started clock and the prefix can be seen in the
  // middle of a word.
  type_text(first.substr(0, 2));
  EXPECT_EQ(run("return [started, countdown !== null, prefix, $('typed').value]"),
            json::array({true, true, 2, first.substr(0, 2)}));
  look("typing_race.png");
  // The trailing space is what submits a word.
  type_text(first.substr(2) + " ");
  // A word with a slip, then a space into the empty input.
  type_text("9" + second.substr(1) + " ");
  type_text(" ");
  json state = run(R"(return [index, typedRight, correctLetters, wrongLetters, attempted,
      $('words').textContent, $('acc').textContent, $('typed').value, $('word').textContent,
      [...$('queue').children].map(s => s.textContent)];)");
  const int right = int(first.size());
  // A missed word counts with its full length, even if only one letter was wrong. The third word,
  // submitted empty, is charged the same way.
  const int wrong = int(second.size() + third.size());
  // The fourth word is the current one, so the queue shows the five after it.
  json queue = run("return words.slice(4, 9)");
  // The accuracy is rounded half up in whole numbers, as (200 * right + total) / (2 * total). With
  // 5 right letters of 15 that is 1015 / 30, which gives 33.
  EXPECT_EQ(state,
            json::array({3, 1, right, wrong, right + wrong, "1",
                         std::to_string((200 * right + right + wrong) / (2 * (right + wrong))), "",
                         run("return words[3]"), queue}));

  // The clock runs out.
  EXPECT_EQ(run(R"(timeLeft = 31; tick();
      const mid = $('wpm').textContent;
      timeLeft = 1; tick();
      return [mid, $('typed').disabled, getComputedStyle($('result')).display,
              $('resultLine').textContent];)"),
            json::array({"2", true, "block",
                         "Words: 1 · WPM: 1 · Accuracy: " + state[6].get<std::string>() + "%"}));
}

TEST_F(TypingRace, AfterTheLastWordTypingChangesNothing) {
  // Loops over a copy of `words` and submits each one correctly, then types once with a space and
  // once without, to try both a submission and plain typing after the end.
  json out = run(R"(startGame();
      for (const w of words.slice()) onInput(w + ' ');
      const done = [index, typedRight, attempted];
      onInput('abc ');
      onInput('abc');
      return [done, [index, typedRight, attempted], $('word').textContent, $('queue').children.length];)");
  ASSERT_TRUE(out.is_array()) << out;
  EXPECT_EQ(out[0], out[1]);
  // A game holds 40 words, and the two late inputs must not push the index beyond that.
  EXPECT_EQ(out[0][0], 40);
  EXPECT_EQ(out[0][1], 40);
  EXPECT_EQ(out[2], "");
  EXPECT_EQ(out[3], 0);
}

}  // namespace
}  // namespace kalmora::testing
