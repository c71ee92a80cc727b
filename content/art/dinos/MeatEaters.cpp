/*
 * Builds ten meat-eating species, indexes 10 to 19, from tables of page positions and thicknesses.
 * Each species function fills its own SpeciesBuilder, starting from the body and adding neck,
 * head, jaw, tail, features and limbs, and returns what take() hands over. The animals face right
 * and page y grows downward, so a smaller y is higher. Parts find each other by name ("Head",
 * "Tail5"), so a part has to be added before it is fetched or scaled, and a renamed or recounted
 * part needs its uses changed too. addMeatEaters calls the functions in index order and appends
 * the results.
 */
#include "content/art/dinos/DinoBuilder.h"

namespace bv::art {

namespace {

// A fan of feathers hanging from a limb or the tail: a plate with lines for the vanes.
void featherFan(SpeciesBuilder& b, Part& part, std::vector<P2> outline, P2 center, Layer layer,
                float depth) {
    // The outline must be star-shaped around center, as for other plates. Pattern and depth are
    // set straight after the plate is made, because plate() itself takes neither.
    Shape& s = b.plate(part, std::move(outline), center, layer, 5);
    s.pattern = Pattern::Stripes;
    // The depth has to match the part that carries the fan: arms and legs pass their own depth (80
    // for an arm at 80), tails pass 0 to stay on the midline. A different value would leave the
    // feathers floating beside the limb in the model.
    s.depth = depth;
}

Species allosaurus() {
    SpeciesBuilder b(10, "Allosaurus", true, 2.2f);
    b.body(
        {{700, 650, 125, 105}, {870, 620, 170, 135}, {1040, 600, 160, 125}, {1160, 570, 110, 100}},
        Pattern::Stripes, 0.5f);
    // The neck starts at x 1140, 20 px inside the body's last knot at 1160. This overlap lets the
    // two tubes merge into one silhouette; moving one end means moving the other.
    b.neck({{1140, 575, 100, 88}, {1220, 500, 88, 78}, {1275, 460, 82, 72}});
    Part& head =
        b.head("Neck", {{1265, 440, 90, 70}, {1400, 445, 76, 60}, {1540, 470, 48, 42}}, {1345, 410},
               20, {1525, 448}, {{1310, 490}, {1420, 498}, {1555, 488}, {1575, 474}});
    // The tooth points follow the mouth line given to head(), 490 to 498 px down the page, so the
    // teeth hang from the lip. Direction {0, 1} is down because y grows downward.
    b.addDetail(head, DetailKind::Teeth, {{1350, 493}, {1430, 498}, {1545, 489}}, 14, {0, 1});
    // One call gives two horns: the model gets them at depth 30 and -30, and the page shows the
    // far one 8 px right and 4 px up so that it peeks out behind the near one.
    b.horn(head, {1345, 380}, {1362, 335}, 16, Layer::Front, 30, true, {8, -4});
    b.jaw({{1310, 508, 32, 50}, {1430, 515, 26, 40}, {1540, 502, 18, 28}}, true);
    // The last knot has zero thickness, which tapers the tail to a point. The 5 is a count of
    // nodes along the curve, not of knots; the two just happen to be equal here.
    b.tail({{720, 660, 112, 95},
            {550, 650, 76, 66},
            {380, 620, 44, 38},
            {230, 590, 18, 15},
            {170, 580, 0, 0}},
           5, Pattern::Stripes);
    // Scaling comes after the horn, teeth and jaw are in place, so they grow with the skull. The
    // center is the last neck knot, which keeps the head on its neck: the eye at {1345, 410} is 70
    // right and 50 up of it and moves to {1362.5, 397.5}. Head and jaw need the same center and
    // factor or the mouth would no longer fit.
    b.scalePart("Head", {1275, 460}, 1.25f);
    b.scalePart("Jaw", {1275, 460}, 1.25f);
    b.hindLeg("LegBR", "LegBL", {880, 710}, 115, {960, 890}, {900, 1075}, 120, 90, {-85, -12});
    b.arm("ArmR", "ArmL", {1150, 640}, {1195, 720}, {1250, 735}, 24, 95, {-30, -8}, 18);
    return b.take();
}

Species tyrannosaurus() {
    SpeciesBuilder b(11, "Tyrannosaurus", true, 2.5f);
    b.body(
        {{700, 650, 130, 115}, {880, 615, 185, 150}, {1060, 595, 172, 140}, {1190, 565, 120, 110}},
        Pattern::Stripes, 0.5f);
    b.neck({{1170, 570, 112, 96}, {1255, 490, 98, 86}, {1310, 450, 92, 80}});
    Part& head =
        b.head("Neck", {{1300, 420, 112, 88}, {1450, 420, 98, 74}, {1605, 452, 64, 54}},
               {1395, 380}, 23, {1594, 420}, {{1345, 480}, {1480, 492}, {1618, 480}, {1645, 462}});
    b.addDetail(head, DetailKind::Teeth, {{1400, 486}, {1480, 492}, {1605, 483}}, 17, {0, 1});
    b.jaw({{1340, 505, 40, 60}, {1480, 515, 34, 50}, {1600, 500, 24, 36}}, true);
    b.tail({{730, 660, 118, 100},
            {560, 640, 80, 70},
            {380, 600, 46, 40},
            {220, 560, 18, 16},
            {160, 548, 0, 0}},
           5, Pattern::Stripes);
    // The snout knot at x 1605 lies 305 px from the center, so it ends up at 1300 + 305 * 1.3 =
    // 1696.5. Leave room for this growth when moving head points, which are written at their size
    // before scaling.
    b.scalePart("Head", {1300, 450}, 1.3f);
    b.scalePart("Jaw", {1300, 450}, 1.3f);
    b.hindLeg("LegBR", "LegBL", {880, 720}, 126, {965, 905}, {905, 1078}, 125, 95, {-85, -12});
    // From shoulder over elbow to hand this arm measures about 108 px, against about 149 px for
    // the allosaurus, although the body is larger.
    b.arm("ArmR", "ArmL", {1165, 640}, {1195, 695}, {1240, 698}, 20, 100, {-28, -8}, 12);
    return b.take();
}

Species pteranodon() {
    // The height of 1.6 leaves the wings out, so it spans the feet to the crest tip at y 470, not
    // to the wing tip at y 150. Moving the crest tip therefore rescales the whole animal.
    SpeciesBuilder b(12, "Pteranodon", true, 1.6f);
    b.body({{930, 905, 90, 80}, {1000, 825, 108, 90}, {1050, 745, 80, 70}}, Pattern::Feathers,
           0.5f);
    b.neck({{1040, 735, 45, 42}, {1100, 645, 36, 34}, {1140, 595, 34, 32}});
    b.head("Neck", {{1135, 578, 46, 38}, {1240, 592, 30, 26}, {1385, 622, 10, 8}}, {1165, 562}, 17,
           {1290, 600}, {{1180, 602}, {1290, 616}, {1390, 625}});
    Part& crest = b.part("Crest", "Head", {1140, 555});
    Shape& c = b.tube(crest, {{1145, 560, 30, 20}, {1040, 505, 22, 12}, {945, 470, 0, 0}},
                      Layer::Back, 0.6f, 0.0f);
    c.pattern = Pattern::Bands;
    c.patternSize = 0.5f;
    b.jaw({{1175, 606, 14, 22}, {1300, 618, 8, 12}, {1375, 625, 4, 6}}, false);
    // A single segment makes the whole stub one node, Tail1.
    b.tail({{935, 960, 30, 25}, {885, 1000, 10, 8}, {862, 1012, 0, 0}}, 1, Pattern::None);
    Part& wing = b.part("WingR", "Body", {1030, 770});
    // The joint gets the same depth as the wing plate below, 60, so the wing turns in its own
    // plane instead of swinging on a lever. The wing is drawn upright; a roll of 90 would lay it
    // level, and the extra 5 degrees lower the tip by about 54 px over its 620 px length.
    wing.pivotDepth = 60;
    wing.twin = "WingL";
    wing.twinShift = {-70, -40};
    // spread out flat to the side, drooping a touch: any steeper V (up or down) shows one wing as
    // an edge to a camera looking down at that slope
    wing.restRoll = 95;
    // The points run once round the center {945, 560} without turning back, which a plate needs.
    // Check this when reshaping the trailing edge on the left.
    Shape& w = b.plate(wing,
                       {{1045, 775},
                        {1030, 600},
                        {1005, 420},
                        {975, 270},
                        {950, 150},
                        {905, 230},
                        {860, 330},
                        {845, 450},
                        {860, 600},
                        {905, 730},
                        {975, 790}},
                       {945, 560}, Layer::Front, 8);
    w.depth = 60;
    w.pattern = Pattern::Stripes;
    b.addDetail(wing, DetailKind::Claws, {{1012, 430}, {1008, 455}}, 16, {1, -0.2f});
    b.hindLeg("LegBR", "LegBL", {960, 930}, 46, {1002, 1025}, {975, 1105}, 60, 50, {-40, -8});
    return b.take();
}

Species rajasaurus() {
    SpeciesBuilder b(13, "Rajasaurus", true, 2.1f);
    b.body(
        {{700, 660, 125, 105}, {870, 630, 170, 135}, {1040, 610, 160, 125}, {1150, 580, 108, 98}},
        Pattern::Spots, 0.5f);
    b.neck({{1130, 585, 98, 86}, {1210, 510, 88, 78}, {1260, 475, 82, 72}});
    Part& head =
        b.head("Neck", {{1255, 455, 94, 74}, {1370, 468, 80, 62}, {1480, 498, 50, 44}}, {1330, 432},
               20, {1465, 476}, {{1300, 512}, {1390, 520}, {1492, 510}, {1512, 496}});
    b.addDetail(head, DetailKind::Teeth, {{1330, 514}, {1390, 520}, {1480, 512}}, 14, {0, 1});
    Part& crest = b.part("Crest", "Head", {1320, 380});
    b.tube(crest, {{1300, 388, 30, 30}, {1340, 360, 34, 32}, {1380, 372, 22, 24}}, Layer::Front,
           0.9f, 0.9f);
    b.jaw({{1300, 530, 32, 50}, {1400, 537, 26, 40}, {1480, 524, 18, 28}}, true);
    b.tail({{720, 670, 112, 95},
            {550, 660, 76, 66},
            {380, 640, 44, 38},
            {230, 615, 18, 15},
            {170, 605, 0, 0}},
           5, Pattern::Bands);
    // The crest is a part of its own, so scaling the head does not reach it. Left out of this list
    // it would stay small and sink into the grown skull; with it, the knot at {1340, 360} moves to
    // {1360, 331.25}.
    for (const char* p : {"Head", "Crest", "Jaw"})
        b.scalePart(p, {1260, 475}, 1.25f);
    b.hindLeg("LegBR", "LegBL", {880, 720}, 115, {960, 895}, {900, 1075}, 120, 90, {-85, -12});
    b.arm("ArmR", "ArmL", {1140, 650}, {1165, 690}, {1200, 700}, 16, 95, {-25, -6}, 10);
    return b.take();
}

Species velociraptor() {
    SpeciesBuilder b(14, "Velociraptor", true, 1.1f);
    b.body({{760, 700, 95, 80}, {880, 680, 120, 95}, {1000, 660, 105, 85}, {1080, 640, 75, 68}},
           Pattern::Feathers, 0.5f);
    b.neck({{1060, 640, 60, 54}, {1120, 570, 52, 48}, {1160, 530, 50, 46}});
    Part& head = b.head("Neck", {{1155, 515, 52, 44}, {1250, 525, 40, 34}, {1340, 545, 24, 22}},
                        {1200, 500}, 17, {1328, 530}, {{1190, 558}, {1270, 565}, {1350, 555}});
    b.addDetail(head, DetailKind::Teeth, {{1215, 560}, {1270, 565}, {1340, 557}}, 10, {0, 1});
    b.jaw({{1190, 565, 16, 30}, {1280, 570, 12, 22}, {1335, 562, 8, 14}}, true);
    b.tail({{780, 700, 80, 70},
            {600, 680, 50, 44},
            {420, 660, 30, 26},
            {280, 645, 14, 12},
            {220, 640, 0, 0}},
           5, Pattern::Stripes);
    // The name Tail5 depends on the 5 segments asked for above. The fan reaches x 175, 45 px
    // beyond the tail tip at 220, and in the Main layer it joins the body silhouette.
    featherFan(b, b.get("Tail5"), {{300, 640}, {215, 600}, {175, 635}, {200, 680}, {290, 660}},
               {250, 640}, Layer::Main, 0);
    Part& leg =
        b.hindLeg("LegBR", "LegBL", {900, 740}, 80, {960, 890}, {910, 1065}, 85, 70, {-70, -10});
    // One extra, larger claw on top of those hindLeg() draws. Its direction points up and forward,
    // since negative y is up. Being a detail, it is line work without volume of its own in the
    // model.
    b.addDetail(leg, DetailKind::Claws, {{955, 1125}}, 26, {0.7f, -0.7f});
    Part& arm = b.arm("ArmR", "ArmL", {1060, 700}, {1110, 780}, {1170, 792}, 18, 80, {-30, -8}, 14);
    featherFan(b, arm, {{1075, 730}, {1165, 800}, {1135, 845}, {1095, 850}, {1062, 800}},
               {1105, 790}, Layer::Front, 80);
    return b.take();
}

Species spinosaurus() {
    // The sail top at y 170 is the highest point, so about 995 px down to the ground line at 1165
    // stand for the 2.5 units. Raising the sail makes the rest of the model smaller.
    SpeciesBuilder b(15, "Spinosaurus", true, 2.5f);
    b.body(
        {{680, 680, 125, 110}, {860, 640, 160, 130}, {1060, 630, 150, 125}, {1200, 610, 105, 95}},
        Pattern::Scales, 0.5f);
    Part& sail = b.part("Sail", "Body", {950, 520});
    // The lower edge is hidden on purpose: at x 950 it lies at y 545, while the back is near y
    // 480. Drawn in the Back layer, the sail is covered there by the body and leaves no gap along
    // the spine.
    Shape& s = b.plate(sail,
                       {{700, 600},
                        {712, 420},
                        {780, 290},
                        {865, 205},
                        {950, 170},
                        {1035, 195},
                        {1110, 270},
                        {1168, 390},
                        {1195, 555},
                        {950, 545}},
                       {950, 400}, Layer::Back, 10);
    s.pattern = Pattern::Stripes;
    b.neck({{1180, 610, 90, 80}, {1260, 540, 72, 64}, {1300, 510, 66, 58}});
    Part& head =
        b.head("Neck",
               {{1295, 495, 66, 54}, {1420, 510, 44, 36}, {1560, 530, 30, 26}, {1620, 540, 26, 24}},
               {1340, 472}, 18, {1592, 522}, {{1340, 540}, {1450, 546}, {1625, 558}});
    b.addDetail(head, DetailKind::Teeth, {{1380, 543}, {1450, 546}, {1615, 557}}, 12, {0, 1});
    b.jaw({{1340, 555, 22, 36}, {1480, 561, 16, 26}, {1612, 564, 12, 18}}, true);
    b.tail({{700, 690, 110, 95},
            {530, 700, 80, 60},
            {370, 690, 55, 34},
            {230, 670, 30, 16},
            {160, 660, 0, 0}},
           5, Pattern::Stripes);
    b.hindLeg("LegBR", "LegBL", {870, 720}, 105, {940, 880}, {890, 1075}, 110, 85, {-80, -10});
    b.arm("ArmR", "ArmL", {1170, 670}, {1210, 750}, {1270, 780}, 24, 90, {-30, -8}, 18);
    return b.take();
}

Species oviraptor() {
    SpeciesBuilder b(16, "Oviraptor", true, 1.2f);
    b.body({{780, 700, 100, 85}, {900, 680, 130, 100}, {1020, 660, 112, 90}, {1100, 630, 80, 72}},
           Pattern::Feathers, 0.5f);
    b.neck({{1080, 630, 58, 52}, {1130, 540, 46, 42}, {1160, 480, 44, 40}});
    b.head("Neck", {{1155, 465, 54, 46}, {1220, 475, 44, 38}, {1272, 500, 26, 24}}, {1190, 452}, 17,
           {1255, 480}, {{1195, 505}, {1245, 515}, {1282, 510}});
    Part& crest = b.part("Crest", "Head", {1190, 430});
    Shape& c = b.tube(crest, {{1180, 432, 30, 22}, {1200, 375, 36, 14}, {1212, 340, 20, 10}},
                      Layer::Front, 0.5f, 0.9f);
    c.pattern = Pattern::Bands;
    c.patternSize = 0.5f;
    b.jaw({{1195, 512, 14, 26}, {1265, 515, 10, 18}}, false);
    b.tail({{800, 710, 80, 70},
            {640, 690, 50, 44},
            {490, 660, 28, 24},
            {380, 640, 10, 8},
            {340, 636, 0, 0}},
           4, Pattern::Feathers);
    // This tail has five knots but only four segments, so its last node is Tail4; asking for Tail5
    // here would name a part that was not built.
    featherFan(b, b.get("Tail4"), {{420, 648}, {335, 598}, {292, 632}, {305, 675}, {400, 668}},
               {360, 640}, Layer::Main, 0);
    b.hindLeg("LegBR", "LegBL", {920, 740}, 85, {980, 890}, {930, 1068}, 90, 70, {-72, -10});
    Part& arm = b.arm("ArmR", "ArmL", {1080, 680}, {1120, 760}, {1180, 772}, 18, 80, {-28, -8}, 14);
    featherFan(b, arm, {{1092, 705}, {1175, 780}, {1150, 828}, {1110, 832}, {1080, 790}},
               {1118, 775}, Layer::Front, 80);
    return b.take();
}

Species therizinosaurus() {
    SpeciesBuilder b(17, "Therizinosaurus", true, 2.5f);
    // The knots climb from y 780 at the hip to 455 at the shoulder, which gives the upright
    // stance.
    b.body({{820, 780, 140, 115}, {900, 650, 178, 140}, {975, 525, 130, 110}, {1015, 455, 90, 80}},
           Pattern::Feathers, 0.5f);
    b.neck({{1005, 460, 70, 62}, {1060, 360, 52, 48}, {1110, 300, 46, 42}});
    b.head("Neck", {{1105, 285, 48, 40}, {1170, 292, 36, 30}, {1228, 310, 18, 16}}, {1136, 272}, 16,
           {1210, 296}, {{1150, 316}, {1200, 322}, {1238, 316}});
    b.jaw({{1145, 320, 12, 22}, {1215, 322, 9, 16}}, false);
    b.tail({{800, 820, 90, 80}, {670, 860, 55, 48}, {560, 890, 28, 24}, {490, 905, 0, 0}}, 4,
           Pattern::Feathers);
    b.hindLeg("LegBR", "LegBL", {880, 870}, 100, {950, 975}, {900, 1085}, 100, 85, {-70, -10});
    Part& arm =
        b.arm("ArmR", "ArmL", {1000, 540}, {1075, 650}, {1140, 705}, 28, 100, {-40, -12}, 10);
    // The long claws are tubes, not Claws details, because they need volume in the model. They
    // belong to the arm, so they move with it.
    for (int i = 0; i < 3; ++i) {
        // Gives -22, 0 and 22. The claws start at x 1118, 1140 and 1162 around the hand, and the
        // factor 1.4 spreads the tips to about 1154, 1185 and 1216.
        float dx = float(i) * 22 - 22;
        Shape& claw = b.tube(
            arm, {{1140 + dx, 705, 11, 9}, {1200 + dx, 785, 8, 7}, {1185 + dx * 1.4f, 880, 0, 0}},
            Layer::Front, 0.5f, 0.0f);
        // Fans the claws across the page plane as well, at depths 89, 100 and 111 around the arm's
        // 100. It is set before the next tube() call, since adding a shape to the vector may move
        // the earlier ones.
        claw.depth = 100 + dx * 0.5f;
    }
    featherFan(b, arm, {{1010, 560}, {1080, 655}, {1060, 700}, {1020, 690}, {995, 620}},
               {1030, 630}, Layer::Front, 100);
    return b.take();
}

Species giganotosaurus() {
    SpeciesBuilder b(18, "Giganotosaurus", true, 2.5f);
    b.body(
        {{700, 640, 130, 112}, {880, 610, 180, 145}, {1060, 590, 168, 135}, {1190, 560, 118, 108}},
        Pattern::Spots, 0.5f);
    b.neck({{1170, 565, 110, 94}, {1250, 485, 96, 84}, {1305, 445, 90, 78}});
    Part& head =
        b.head("Neck", {{1295, 420, 100, 78}, {1450, 425, 86, 64}, {1610, 455, 54, 46}},
               {1380, 386}, 21, {1595, 430}, {{1340, 478}, {1480, 488}, {1622, 478}, {1645, 462}});
    b.addDetail(head, DetailKind::Teeth, {{1390, 482}, {1480, 488}, {1610, 480}}, 16, {0, 1});
    // Added before scalePart so that the knobs rise with the skull: the first goes from {1330,
    // 338} to {1339, 305.9}.
    b.addDetail(head, DetailKind::Knobs, {{1330, 338}, {1372, 340}, {1414, 344}}, 12);
    b.jaw({{1340, 498, 36, 56}, {1480, 508, 30, 46}, {1600, 494, 20, 32}}, true);
    b.tail({{730, 650, 118, 100},
            {560, 630, 80, 70},
            {380, 590, 46, 40},
            {220, 550, 18, 16},
            {160, 540, 0, 0}},
           5, Pattern::Bands);
    b.scalePart("Head", {1300, 445}, 1.3f);
    b.scalePart("Jaw", {1300, 445}, 1.3f);
    b.hindLeg("LegBR", "LegBL", {880, 715}, 122, {965, 900}, {905, 1080}, 125, 95, {-85, -12});
    b.arm("ArmR", "ArmL", {1160, 640}, {1200, 715}, {1255, 722}, 24, 100, {-30, -8}, 16);
    return b.take();
}

Species microraptor() {
    SpeciesBuilder b(19, "Microraptor", true, 1.1f);
    b.body({{820, 760, 90, 75}, {930, 740, 110, 88}, {1040, 720, 95, 78}, {1110, 700, 70, 62}},
           Pattern::Feathers, 0.5f);
    b.neck({{1095, 700, 55, 50}, {1150, 630, 46, 42}, {1185, 595, 44, 40}});
    b.head("Neck", {{1180, 580, 48, 40}, {1260, 590, 36, 30}, {1330, 608, 20, 18}}, {1215, 566}, 16,
           {1318, 594}, {{1215, 615}, {1280, 622}, {1340, 614}});
    b.jaw({{1215, 620, 14, 24}, {1320, 622, 9, 16}}, false);
    b.tail({{840, 770, 70, 60},
            {680, 760, 44, 38},
            {520, 745, 26, 22},
            {390, 735, 12, 10},
            {340, 732, 0, 0}},
           5, Pattern::Stripes);
    featherFan(b, b.get("Tail5"), {{420, 735}, {330, 690}, {275, 722}, {290, 772}, {400, 760}},
               {350, 735}, Layer::Main, 0);
    Part& wing = b.part("WingR", "Body", {1080, 745});
    wing.pivotDepth = 60;
    wing.twin = "WingL";
    wing.twinShift = {60, -30};
    wing.restRoll = 95;
    // The trailing edge zigzags between feather tips and notches, yet its points still go round
    // {1010, 560} in one direction. A notch cut deep enough to reverse that would break the
    // plate's star shape.
    Shape& w = b.plate(wing,
                       {{1095, 760},
                        {1115, 620},
                        {1100, 470},
                        {1060, 360},
                        {1000, 300},
                        {985, 345},
                        {940, 360},
                        {945, 430},
                        {900, 460},
                        {930, 540},
                        {910, 600},
                        {960, 650},
                        {990, 730}},
                       {1010, 560}, Layer::Front, 6);
    w.depth = 60;
    w.pattern = Pattern::Stripes;
    b.addDetail(wing, DetailKind::Claws, {{1108, 470}, {1095, 500}}, 12, {1, -0.3f});
    Part& leg =
        b.hindLeg("LegBR", "LegBL", {930, 800}, 70, {985, 930}, {945, 1075}, 75, 60, {-60, -10});
    // The leg carries feathers too, at the leg's own depth of 60.
    featherFan(b, leg, {{905, 840}, {950, 960}, {920, 1050}, {870, 1000}, {865, 900}}, {905, 940},
               Layer::Front, 60);
    return b.take();
}

} // namespace

// Indexes here continue the plant eaters' 0 to 9, so out stays in index order if this runs after
// addPlantEaters. A new species has to keep its position here and its constructor index in step.
void addMeatEaters(std::vector<Species>& out) {
    out.push_back(allosaurus());
    out.push_back(tyrannosaurus());
    out.push_back(pteranodon());
    out.push_back(rajasaurus());
    out.push_back(velociraptor());
    out.push_back(spinosaurus());
    out.push_back(oviraptor());
    out.push_back(therizinosaurus());
    out.push_back(giganotosaurus());
    out.push_back(microraptor());
}

} // namespace bv::art
