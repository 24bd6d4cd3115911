#include "analysis/today_stop_words.h"

#include <array>
#include <string>
#include <vector>

#include "analysis/keywords.h"
#include "analysis/unicode_text.h"

namespace parlivo {
namespace {

// Each list holds the words as ICU's dictionaries part them (我的 "my" is one
// word, 我 的 are two), pronouns, particles, "where", "what" and the like,
// the commonest first. A list's words are composed and folded once, so that
// they compare as the message's words do.
const std::array<std::vector<std::string_view>, 7> kLists = {{
    // Chinese
    {"的",     "了",   "在",   "是",   "我",   "你",   "他",   "她",   "它",   "和",   "不",
     "也",     "都",   "就",   "很",   "这",   "那",   "有",   "吗",   "呢",   "我的", "你的",
     "他的",   "她的", "我们", "你们", "他们", "这个", "那个", "什么", "哪里", "哪儿", "怎么",
     "为什么", "谁",   "没有", "可以", "因为", "所以", "但是", "里",   "上"},
    // the traditional forms of Chinese that differ
    {"這", "這個", "那個", "我們", "你們", "他們", "什麼", "哪裡", "哪兒", "怎麼", "為什麼", "誰", "沒有",
     "嗎", "因為", "個", "裡"},
    // the Japanese kanji of "I" and "what" (its particles, of kana alone, are too short)
    {"私", "何"},
    // Thai
    {"ที่",  "และ", "ของ", "ใน",   "เป็น",  "มี",    "ไม่",     "ได้",   "จะ",  "ว่า",
     "ให้", "กับ",  "แล้ว", "นี้",    "นั้น",   "ฉัน",   "ผม",     "คุณ",   "เขา", "เรา",
     "มัน", "อยู่",  "ไหน", "ที่ไหน", "อะไร", "ทำไม", "อย่างไร", "ยังไง", "หรือ", "แต่"},
    // Lao
    {"ແລະ", "ຂອງ", "ໃນ",  "ແມ່ນ", "ມີ",      "ບໍ່", "ໄດ້", "ຈະ",  "ວ່າ",  "ໃຫ້",     "ກັບ",    "ແລ້ວ", "ນີ້",
     "ນັ້ນ",  "ຂ້ອຍ", "ເຈົ້າ", "ລາວ", "ພວກເຮົາ", "ຢູ່", "ໃສ", "ຢູ່ໃສ", "ຫຍັງ", "ເປັນຫຍັງ", "ແນວໃດ", "ຫຼື",   "ແຕ່"},
    // Khmer
    {"និង", "របស់", "នៅ",  "ជា",  "មាន",   "មិន",  "បាន",   "នឹង", "ថា",    "ឲ្យ",     "ជាមួយ", "នេះ", "នោះ",
     "ខ្ញុំ", "អ្នក", "គាត់", "យើង", "របស់ខ្ញុំ", "ឯណា", "នៅឯណា", "អ្វី", "ហេតុអ្វី", "យ៉ាងម៉េច", "ឬ",    "តែ"},
    // Burmese ("I" is two words as ICU parts it)
    {"နဲ့",   "ရဲ့",   "မှာ",  "က",    "ကို", "သည်",     "ပါ", "တယ်",   "မ",  "လဲ",       "လား",    "ဒီ",    "အဲဒီ",
     "ကျွန်", "တော်", "တော့်", "ကျွန်မ", "သူ", "ခင်ဗျား", "ဘယ်", "ဘယ်မှာ", "ဘာ", "ဘာကြောင့်", "ဒါမှမဟုတ်", "ဒါပေမဲ့"},
}};

const std::vector<std::vector<std::string>>& FoldedLists() {
  static const std::vector<std::vector<std::string>> lists = [] {
    std::vector<std::vector<std::string>> folded;
    for (const auto& list : kLists) {
      folded.emplace_back();
      for (const std::string_view word : list) folded.back().push_back(Folded(word));
    }
    return folded;
  }();
  return lists;
}

}  // namespace

bool IsTodayStopWord(std::string_view folded, int focusLevel) {
  const auto tested = static_cast<std::size_t>(StopWordsTested(focusLevel));
  for (const auto& list : FoldedLists()) {
    for (std::size_t i = 0; i < list.size() && i < tested; ++i)
      if (folded == list[i]) return true;
  }
  return false;
}

}  // namespace parlivo
