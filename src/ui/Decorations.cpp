/*
 * Prepares materials for two independent components. One takes or builds a material, writes its
 * glow settings at Start and hands it to the graphic. The other finds particles and meshes below
 * it, collects their materials and writes the mask's corners into them, again when the surrounding
 * scroll view moves or its content changes its number of children.
 */
#include "ui/Decorations.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

using namespace engine;

void UIOutlighting::Reset() {
    if (!_shader) _shader = Shader::Find("Zeb/TextOutlighting");
}

void UIOutlighting::Start() {
    // A material set beforehand is used as it is; otherwise owned_ keeps the new one alive for
    // _mat to refer to.
    if (_shader && !_mat) {
        owned_ = std::make_unique<Material>(_shader.get(), "UIOutlighting");
        _mat = owned_.get();
    }
    if (!_mat) return;
    _mat->SetColor("_OutlightingColor", _color);
    _mat->SetFloat("_OutlightingIntensity", _intensity);
    if (auto* g = gameObject()->GetComponent<Graphic>()) g->material = _mat;
}

namespace {

// Walks depth first through the descendants; t's own components are not taken.
template <class T>
void Below(Transform* t, std::vector<Ref<T>>& out) {
    for (Transform* c : t->children()) {
        for (T* x : c->gameObject()->GetComponents<T>()) out.push_back(x);
        Below(c, out);
    }
}

}  // namespace

ScrollRect* UIParticleMask::Scroll() const {
    for (Transform* t = transform()->parent(); t; t = t->parent())
        if (auto* s = t->gameObject()->GetComponent<ScrollRect>()) return s;
    return nullptr;
}

// Order matters: CollectMaterials reads the lists Gather fills, and SetClipRect writes to the
// materials just collected.
void UIParticleMask::Awake() {
    materials.clear();
    Gather();
    rawMask = gameObject()->GetComponent<RectMask2D>();
    ScrollRect* s = Scroll();
    contentChildNum = s && s->content ? s->content->childCount() : 0;
    CollectMaterials();
    SetClipRect();
    if (s) {
        listened_ = s;
        listener_ = s->onValueChanged.AddListener([this](Vector2) { SetClipRect(); });
    }
}

// The listener captures this, so it must not outlive the component.
void UIParticleMask::OnDestroy() {
    if (listened_) listened_->onValueChanged.RemoveListener(listener_);
}

void UIParticleMask::Gather() {
    particles.clear();
    renders.clear();
    Below(transform(), particles);
    Below(transform(), renders);
}

void UIParticleMask::CollectMaterials() {
    Shader* clip = Shader::Find("Particles/UIMaskParticle");
    auto take = [&](MeshRenderer* r) {
        Material* m = r ? r->material() : nullptr;
        if (!m) return;
        // When the clip shader is not found, the material keeps its own and is still collected.
        if (clip) m->set_shader(clip);
        materials.push_back(m);
    };
    // A particle system draws through the renderer on its own object: its
    // material comes first, and that renderer is not taken twice.
    for (auto& p : particles)
        if (p) take(p->gameObject()->GetComponent<MeshRenderer>());
    for (auto& r : renders)
        if (r && !r->gameObject()->GetComponent<ParticleSystem>()) take(r.get());
}

void UIParticleMask::SetClipRect() {
    if (!rawMask || !rawMask->rectTransform()) return;
    auto c = rawMask->rectTransform()->GetWorldCorners();
    Vector4 clip{c[0].x, c[0].y, c[2].x, c[2].y};
    for (auto& m : materials)
        if (m) m->SetVector("_ClipRect", clip);
}

void UIParticleMask::Update() {
    ScrollRect* s = Scroll();
    int n = s && s->content ? s->content->childCount() : 0;
    if (n == contentChildNum) return;
    Gather();
    CollectMaterials();
    SetClipRect();
    contentChildNum = n;
}
