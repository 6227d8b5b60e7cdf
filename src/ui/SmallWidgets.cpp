/*
 * Holds independent interface components that adjust layout, text meshes or clicks.
 * SafeAreaUtils::Inset gives one side margin that SafeAreaPanel uses to narrow a rectangle and
 * SafeAreaClear uses to push one outwards again. DropdownExtend rewires the list's toggles each
 * time it opens, so that the chosen item can be picked again. FullScreenImage scales an image to
 * cover the canvas, and TextSpacing shifts finished vertices. HyperlinkText works in stages: the
 * text is parsed into links, building the mesh turns those into boxes, and a click is tested
 * against the boxes.
 */
#include "ui/SmallWidgets.h"

#include <algorithm>
#include <string_view>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/system/Screen.h"

using namespace engine;

namespace ZebFramework {

int SafeAreaUtils::Inset() {
    Rect safe = Screen::safeArea();
    int w = Screen::width(), h = Screen::height();
    // The division is between whole numbers, so w / h <= 1 means narrower than 2:1. At 1920 by
    // 1080 with safe.x 0 the answer is -1, meaning no inset; at 2400 by 1080 the quotient is 2 and
    // the inset is at least 88.
    if (h <= 0 || w <= 0 || (w / h <= 1 && safe.x <= 0)) return -1;
    return std::max({static_cast<int>(safe.x), static_cast<int>(safe.y), w <= 2200 ? 44 : 88});
}

Rect SafeAreaUtils::Get() {
    return {0, 0, float(Screen::width()), float(Screen::height())};
}

void SafeAreaPanel::Awake() {
    if (!target) target = dynamic_cast<RectTransform*>(transform());
    int inset = SafeAreaUtils::Inset();
    float w = float(Screen::width());
    if (inset < 0 || !target) return;
    // Anchors are fractions of the width: inset 88 on 2400 pixels gives about 0.037 and 0.963. An
    // inset that is not negative implies w > 0, so the division is sound.
    target->set_anchorMin({inset / w, target->anchorMin().y});
    target->set_anchorMax({(w - inset) / w, target->anchorMax().y});
}

void SafeAreaClear::Apply() {
    if (!target) target = transform();
    if (!target_rt) target_rt = dynamic_cast<RectTransform*>(transform());
    int inset = SafeAreaUtils::Inset();
    int w = Screen::width();
    if (inset < 0 || !target_rt) return;
    // A target narrower than 80 % of the screen is moved outwards as a whole, left or right by its
    // local x; a wider or full-screen one is stretched on both sides. The move is relative, so a
    // second Apply shifts the target again, while the stretch gives the same offsets each time.
    if (w * 0.8f > target_rt->rect().width && !isFullScreen) {
        float x = target_rt->localPosition().x;
        float dx = x < float(w / 2) ? -float(inset) : float(inset);
        // Through the anchored position, which the rectangle keeps.
        target_rt->set_anchoredPosition(target_rt->anchoredPosition() + Vector2(dx, 0));
    } else {
        target_rt->set_offsetMin({-float(inset), 0});
        target_rt->set_offsetMax({float(inset), 0});
    }
}

void DropdownExtend::OnPointerClick(PointerEventData&) {
    if (IsExpanded()) {
        Hide();
        return;
    }
    ShowExtend();
}

void DropdownExtend::ShowExtend() {
    Show();
    GameObject* l = list();
    if (!l) return;
    Ref<DropdownExtend> self(this);
    // The items sit beside the (inactive) item template under the content.
    auto* first = l->GetComponentInChildren<engine::Toggle>(false);
    if (!first || !first->transform()->parent()) return;
    for (Transform* child : first->transform()->parent()->children()) {
        auto* toggle = child->gameObject()->activeInHierarchy()
                           ? child->gameObject()->GetComponent<engine::Toggle>()
                           : nullptr;
        if (!toggle) continue;
        // Listeners go first, so that switching the toggle off notifies none of them. With all
        // toggles off, picking an item, even the current one, is a change to on and reaches the
        // listener added below.
        toggle->onValueChanged.RemoveAllListeners();
        toggle->set_isOn(false);
        Ref<engine::Toggle> t(toggle);
        toggle->onValueChanged.AddListener([self, t](bool) {
            if (self && t) self->OnSelectItemExtend(t.get());
        });
    }
}

void DropdownExtend::OnSelectItemExtend(engine::Toggle* toggle) {
    if (!toggle) return;
    if (!toggle->isOn()) {
        toggle->set_isOn(true);  // calls this again, switched on
        return;
    }
    Transform* parent = toggle->transform()->parent();
    // The template takes sibling place 0, so the item at sibling 3 is option 2. The template
    // itself, or a toggle without a parent, gives -1 and is ignored.
    int idx = parent ? toggle->transform()->GetSiblingIndex() - 1 : -1;
    if (idx < 0) return;
    // With AlwaysCallback, picking the current option again still notifies listeners, without
    // going through set_value.
    if (idx == value() && AlwaysCallback)
        onValueChanged.Invoke(idx);
    else
        set_value(idx);
    Hide();
}

}  // namespace ZebFramework

float FullScreenImage::Factor(float w, float h, float cw, float ch, bool automatic) {
    if (w <= 0 || h <= 0 || ch <= 0) return 1;
    float W = cw + 10, H = ch + 10;
    // Takes the larger of the two ratios, so the image covers the canvas plus 10 units each way. A
    // 1920 by 1080 image on a 2400 by 1080 canvas gives 2410 / 1920, about 1.26, more than the
    // 1090 / 1080 its height needs.
    float factor = W / H >= w / h ? W / w : H / h;
    float aspect = cw / ch;
    // In automatic mode, canvases of ordinary shape keep the image's size: 2400 by 1080 has aspect
    // 2.22 and gives 1, while 2600 by 1080 has 2.41 and is scaled.
    if (automatic && !(aspect > 2.4f || aspect < 1.302734375f)) return 1;
    return factor;
}

void FullScreenImage::Start() {
    auto* rt = dynamic_cast<RectTransform*>(transform());
    GameObject* canvas = GameObject::Find("CanvasParent/UICanvas(Clone)");
    auto* crt = canvas ? dynamic_cast<RectTransform*>(canvas->transform()) : nullptr;
    if (!rt || !crt) return;
    Rect C = crt->rect();
    float f = Factor(rt->rect().width, rt->rect().height, C.width, C.height, isAutoFullScreen);
    if (f != 1) rt->set_localScale(rt->localScale() * f);
}

void TextSpacing::ModifyMesh(std::vector<UIVertex>& stream) {
    if (!isActiveAndEnabled() || stream.empty()) return;
    auto* text = gameObject()->GetComponent<Text>();
    if (!text) {
        Debug::LogError("Missing Text component");
        return;
    }
    int anchor = static_cast<int>(text->alignment) % 3;  // 0 left, 1 centre, 2 right
    std::u32string all = text->VisibleText();
    std::vector<int> counts{0};
    for (char32_t c : all) {
        if (c == U'\n')
            counts.push_back(0);
        else
            ++counts.back();
    }
    int start = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        int n = counts[i];
        bool lastOfSeveral = counts.size() > 1 && i + 1 == counts.size();
        // Each character has six vertices, and a line break takes a quad as well, except after the
        // last line. For "ab", a break and "cd", the first line covers vertices 0 to 17 and the
        // second 18 to 29. A single line reaches one quad too far, which the range check in the
        // loop skips.
        int end = start + 6 * (n + (lastOfSeveral ? 0 : 1)) - 1;
        for (int j = start; j <= end; ++j) {
            if (j < 0 || j >= static_cast<int>(stream.size())) continue;
            int c = (j - start) / 6;
            float offset = 0;
            // Left keeps the first character in place and right the last one. Centre spreads both
            // ways: with 4 characters the factors are -1.5, -0.5, 0.5 and 1.5, with 3 they are -1,
            // 0 and 1.
            if (anchor == 0)
                offset = Spacing * float(c);
            else if (anchor == 1)
                offset = Spacing * (float(c - n / 2) + (n % 2 == 0 ? 0.5f : 0.0f));
            else
                offset = Spacing * float(c - n + 1);
            stream[j].position.x += offset;
        }
        start = end + 1;
    }
}

namespace {

int CodePoints(std::string_view s) {
    int n = 0;
    // UTF-8 continuation bytes have 10 as their top bits and are not counted, so a two-byte letter
    // counts once.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// Removes every "<...>" that holds no other '<' (the last '>' before the
// next '<' closes it), as the tag pattern [<][^<]*[>] does.
std::string StripTags(std::string_view s) {
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '<') {
            std::size_t next = s.find('<', i + 1);
            // The search runs backwards and can land on a '>' that lies before this '<'. The close
            // > i test rejects that one, and the '<' is then copied as plain text.
            std::size_t close = s.rfind('>', next == std::string_view::npos ? s.size() - 1 : next - 1);
            if (close != std::string_view::npos && close > i) {
                i = close + 1;
                continue;
            }
        }
        out.push_back(s[i++]);
    }
    return out;
}

bool IsHrefChar(char c) {
    return c != '>' && c != ' ' && c != '\n' && c != '\t' && c != '\r' && c != '\f' && c != '\v';
}

struct LinkMatch {
    std::size_t begin, end;  // the whole match
    std::string_view href, shown;
};

// The next "<a href=NAME>SHOWN</a>" at or after `from`: NAME has no '>' and
// no white space, SHOWN is everything up to the first "</a>" (line breaks
// included). A linear scan stands in for the regular expression, so a long
// or malformed text cannot exhaust the stack.
bool NextLink(std::string_view s, std::size_t from, LinkMatch& m) {
    static constexpr std::string_view open = "<a href=", close = "</a>";
    for (std::size_t at = s.find(open, from); at != std::string_view::npos; at = s.find(open, at + 1)) {
        std::size_t nameStart = at + open.size(), p = nameStart;
        while (p < s.size() && IsHrefChar(s[p])) ++p;
        // An empty name, or one ended by white space or the end of the text, is no link; the
        // search goes on one character after this start.
        if (p == nameStart || p >= s.size() || s[p] != '>') continue;
        std::size_t shownStart = p + 1, stop = s.find(close, shownStart);
        if (stop == std::string_view::npos) return false;  // no later start can close either
        m = {at, stop + close.size(), s.substr(nameStart, p - nameStart),
             s.substr(shownStart, stop - shownStart)};
        return true;
    }
    return false;
}

}  // namespace

void HyperlinkText::Refresh() const {
    // Parses again only when the text has changed; parsed_ tells an empty text already parsed from
    // one never parsed. Parsing also drops the boxes, which the next mesh build fills in.
    if (parsed_ && source_ == text()) return;
    source_ = text();
    parsed_ = true;
    output_.clear();
    hrefs_.clear();
    int plain = 0;  // characters of the plain builder
    std::string_view s = source_;
    std::size_t index = 0;
    LinkMatch m{};
    while (NextLink(s, index, m)) {
        std::string_view before = s.substr(index, m.begin - index);
        output_ += before;
        plain += CodePoints(StripTags(before));
        HrefInfo info;
        // Indices count mesh corners, four per character, with tags before the link left out.
        // Three characters followed by a link showing "here" give startIndex 12 and endIndex 4 * 7
        // - 1 = 27.
        info.startIndex = 4 * plain;
        info.endIndex = 4 * (plain + CodePoints(m.shown)) - 1;
        info.name = std::string(m.href);
        hrefs_.push_back(std::move(info));
        output_ += m.shown;
        plain += CodePoints(m.shown);
        index = m.end;
    }
    output_ += s.substr(index);
}

const std::string& HyperlinkText::OutputText() const {
    Refresh();
    return output_;
}

const std::vector<HyperlinkText::HrefInfo>& HyperlinkText::HrefInfos() const {
    Refresh();
    return hrefs_;
}

void HyperlinkText::PopulateMesh(std::vector<UIVertex>& out) const {
    Refresh();
    std::size_t first = out.size();
    Text::PopulateMesh(out);
    // Four corners per character: stream places 0, 1, 2 and 4 of its quad.
    std::vector<Vector2> corners;
    for (std::size_t q = first; q + 6 <= out.size(); q += 6)
        for (int k : {0, 1, 2, 4}) corners.emplace_back(out[q + k].position.x, out[q + k].position.y);
    int count = static_cast<int>(corners.size());
    for (auto& h : hrefs_) {
        h.boxes.clear();
        // A link whose characters did not make it into the mesh keeps no boxes and so cannot be
        // clicked.
        if (h.startIndex >= count) continue;
        Vector2 mn = corners[h.startIndex], mx = mn;
        for (int i = h.startIndex; i < h.endIndex && i < count; ++i) {
            Vector2 p = corners[i];
            // Characters are taken to run left to right, so a corner left of the box so far closes
            // that box and starts another. A link over two lines thus gets two boxes; the last one
            // is added after the loop.
            if (p.x < mn.x) {  // wrapped to a new line
                h.boxes.push_back({mn.x, mn.y, mx.x - mn.x, mx.y - mn.y});
                mn = mx = p;
            } else {
                mn = glm::min(mn, p);
                mx = glm::max(mx, p);
            }
        }
        h.boxes.push_back({mn.x, mn.y, mx.x - mn.x, mx.y - mn.y});
    }
}

void HyperlinkText::OnPointerClick(PointerEventData& e) {
    GetMesh();  // boxes of the text as it is now
    // The pointer's pixel is used as a world point, which fits a canvas drawn in screen space.
    Vector3 local = transform()->InverseTransformPoint(Vector3(e.position.x, e.position.y, 0));
    for (auto& h : hrefs_)
        for (auto& box : h.boxes)
            if (local.x >= box.x && local.x <= box.x + box.width && local.y >= box.y &&
                local.y <= box.y + box.height) {
                // The first box hit wins. Returning at once also matters because a listener may
                // change the text, and the next Refresh empties the list being walked here.
                m_OnHrefClick.Invoke(h.name);
                return;
            }
}

void HyperlinkText::OnEnable() {
    Text::OnEnable();
    // The handle in own_ lets OnDisable remove just this listener, so others stay and enabling
    // again does not report a click twice. clickLinkFunc is read at the click, so it can be set
    // later.
    own_ = m_OnHrefClick.AddListener([this](std::string name) {
        Debug::Log("超链接信息：" + name);
        if (clickLinkFunc) clickLinkFunc(name);
    });
}

void HyperlinkText::OnDisable() {
    m_OnHrefClick.RemoveListener(own_);
    Text::OnDisable();
}
