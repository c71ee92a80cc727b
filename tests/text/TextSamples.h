/*
 * Supplies caption text in eleven languages for tests that need real names and sentences in
 * different scripts. The table is built once, on first use, and handed out by reference; a second
 * function joins a run of names from one entry into lines of text. Entries stand in the order of
 * their caption numbers, so number n is at index n - 1. Languages that keep the Latin names start
 * from the shared English list and replace only the entries that differ.
 */
#pragma once
// Sample captions: the 20 species names of each caption language and one sentence each.

#include "engine/text/TextLanguage.h"

#include <array>
#include <string>
#include <vector>

namespace bv::test {

struct CaptionSample {
    const char* name;  // for test output
    int captionNumber; // 1 Korean ... 11 Arabic
    // The position identifies the species in each language, so index 5 is Triceratops throughout.
    // A new entry must keep this order.
    std::array<const char*, 20> species;
    const char* sentence;
};

inline const std::vector<CaptionSample>& captionSamples() {
    // Static, so the lambda below can use it without capturing it. It must stay above samples,
    // whose construction reads it.
    static const std::array<const char*, 20> english = {
        "Brachiosaurus", "Stegosaurus",     "Gallimimus",         "Ankylosaurus",   "Iguanodon",
        "Triceratops",   "Parasaurolophus", "Pachycephalosaurus", "Apatosaurus",    "Seismosaurus",
        "Allosaurus",    "Tyrannosaurus",   "Pteranodon",         "Rajasaurus",     "Velociraptor",
        "Spinosaurus",   "Oviraptor",       "Therizinosaurus",    "Giganotosaurus", "Microraptor"};
    // The lambda runs only on the first call, and C++ makes that initialisation thread-safe. Later
    // calls return the same vector, so references to its entries stay valid until the program
    // ends.
    static const std::vector<CaptionSample> samples = [] {
        std::vector<CaptionSample> s;
        s.push_back(
            {"Korean",
             1,
             {"브라키오사우루스", "스테고사우루스",   "갈리미무스",       "안킬로사우루스",
              "이구아노돈",       "트리케라톱스",     "파라사우롤로푸스", "파키케팔로사우루스",
              "아파토사우루스",   "세이스모사우루스", "알로사우루스",     "티라노사우루스",
              "프테라노돈",       "라자사우루스",     "벨로키랍토르",     "스피노사우루스",
              "오비랍토르",       "테리지노사우루스", "기가노토사우루스", "미크로랍토르"},
             "브라키오사우루스는 쥐라기 후기에 살았던 거대한 초식 공룡으로, 몸길이가 "
             "25미터나 되었어요!"});
        s.push_back({"English", 2, english,
                     "Brachiosaurus was a huge plant-eater of the Late Jurassic, about 25 m long "
                     "(80 ft) and weighing 30-50 tonnes."});
        // The two spaces inside some names are part of the text, as are the single ones in the
        // traditional list; trimming or collapsing them would change what is measured or drawn.
        s.push_back({"Chinese, simplified",
                     3,
                     {"臂  龙", "剑  龙", "似鸡龙",   "甲  龙", "禽  龙",     "三角恐龙", "副栉龙",
                      "肿头龙", "雷  龙", "地震龙",   "异  龙", "暴  龙",     "无齿翼龙", "胜王龙",
                      "速  龙", "棘  龙", "窃蛋恐龙", "镰刀龙", "南方巨兽龙", "小盗龙"},
                     "臂龙是生活在侏罗纪晚期的巨大植食性恐龙，体长约25米，发现于北美洲和非洲。"});
        s.push_back({"Chinese, traditional",
                     4,
                     {"腕 龍",  "劍 龍",  "似雞龍", "甲 龍",  "禽 龍",      "三角龍",   "副櫛龍",
                      "厚頭龍", "迷惑龍", "地震龍", "異特龍", "暴 龍",      "無齒翼龍", "勝王龍",
                      "迅猛龍", "棘 龍",  "偷蛋龍", "鐮刀龍", "南方巨獸龍", "小盜龍"},
                     "腕龍是生活在侏羅紀晚期的巨大草食性恐龍，體長約25公尺，化石發現於北美洲。"});
        s.push_back(
            {"Japanese",
             5,
             {"ブラキオサウルス", "ステゴサウルス",   "ガリミムス",       "アンキロサウルス",
              "イグアノドン",     "トリケラトプス",   "パラサウロロフス", "パキケファロサウロス",
              "アパトサウルス",   "セイスモサウルス", "アロサウルス",     "ティラノサウルス",
              "プテラノドン",     "ラジャサウルス",   "ヴェロキラプトル", "スピノサウルス",
              "オビラプトル",     "テリジノサウルス", "ギガノトサウルス", "ミクロラプトル"},
             "ブラキオサウルスはジュラ紀後期に生きた、全長約25メートルの巨大な草食恐竜です。"});
        // Indonesian takes the English names unchanged; only its sentence differs.
        s.push_back({"Indonesian", 6, english,
                     "Brachiosaurus adalah dinosaurus pemakan tumbuhan raksasa dari zaman Jura "
                     "Akhir, panjangnya sekitar 25 meter."});
        // Thai puts no spaces between words and sets vowels and tone marks above or below the
        // consonants, so line breaking and line height can't rely on spaces or plain letters.
        s.push_back(
            {"Thai",
             7,
             {"แบรคิโอซอรัส",  "สเตโกซอรัส",    "แกลลิไมมัส",       "แองคิโลซอรัส",   "อิกัวโนดอน",
              "ไทรเซราทอปส์", "พาราซอโรโลฟัส", "แพคิเซอฟาโลซอรัส", "อะแพโทซอรัส",   "ไซส์โมซอรัส",
              "อัลโลซอรัส",    "ไทแรนโนซอรัส",  "ทิแรโนดอน",       "ราชาซอรัส",     "เวโลซีแรปเตอร์",
              "สไปโนซอรัส",   "โอวิแรปเตอร์",   "เทอริสิโนซอรัส",    "ไจกาโนโทซอรัส", "ไมโครแรปเตอร์"},
             "แบรคิโอซอรัสเป็นไดโนเสาร์กินพืชขนาดใหญ่ที่อาศัยอยู่ในยุคจูแรสซิกตอนปลาย "
             "ยาวประมาณ 25 เมตร"});
        // A copy, so changing an entry leaves the shared English list untouched for the languages
        // added later. German differs at index 4 only.
        std::array<const char*, 20> german = english;
        german[4] = "Iguarodon";
        s.push_back({"German", 8, german,
                     "Der Brachiosaurus war ein riesiger Pflanzenfresser aus dem späten Jura; "
                     "größer als ein Haus und über 25 Meter lang."});
        s.push_back(
            {"Russian",
             9,
             {"Брахиозавр",  "Стегозавр",    "Галлимим",       "Анкилозавр",   "Игуанодон",
              "Трицератопс", "Паразауролоф", "Пахицефалозавр", "Апатозавр",    "Сейсмозавр",
              "Аллозавр",    "Тиранозавр",   "Птеранодон",     "Раджазавр",    "Велоцираптор",
              "Спинозавр",   "Овираптор",    "Теризинозавр",   "Гиганотозавр", "Микрораптор"},
             "Брахиозавр — огромный растительноядный динозавр позднего юрского периода, "
             "длиной около 25 метров."});
        // Copied from the English list, not from the German one, and then changed at six
        // positions; the remaining fourteen names stay English.
        std::array<const char*, 20> spanish = english;
        spanish[1] = "Estegosaurio";
        spanish[4] = "Iguanodonte";
        spanish[5] = "Triceráptos";
        spanish[10] = "Alosaurio";
        spanish[11] = "Tiranousarurio";
        spanish[15] = "Espinosaurio";
        s.push_back({"Spanish", 10, spanish,
                     "¿Sabías que el Braquiosaurio medía unos 25 metros? ¡Comía hojas de los "
                     "árboles más altos del Jurásico!"});
        // Names are Latin, but the sentence mixes both directions: a carriage return, the Latin
        // name, a line feed, then right-to-left Arabic with vowel signs and the left-to-right
        // number 25. The control characters belong to the sample.
        s.push_back({"Arabic", 11, english,
                     "\rBrachiosaurus\nالبراكيوصور ديناصور عاشب ضخمٌ عاش في أواخر العصر الجوراسي، "
                     "وطوله نحو 25 مترًا."});
        return s;
    }();
    // Returned by const reference, so callers share one table and can't alter it for each other.
    return samples;
}

// The species names of a sample, one per line.
inline std::string speciesLines(const CaptionSample& sample, int first, int count) {
    // Joins up to count names from index first, stopping after index 19. With first 18 and count 5
    // the English sample gives "Giganotosaurus", a line break and "Microraptor". A count of 0
    // gives an empty string; first must not be negative, as it is used as an index.
    std::string text;
    for (int i = first; i < first + count && i < 20; ++i) {
        // The break goes before each name but the first, so the text never ends in an empty line
        // that would add to its height.
        if (!text.empty())
            text += '\n';
        text += sample.species[static_cast<size_t>(i)];
    }
    return text;
}

} // namespace bv::test
