/*
 * Checks physics queries, layer masks, rigid bodies and audio sources as scripts see them. Most
 * assertions run inside Lua; C++ steps the frames, owns the audio clip and reads the one-shot
 * counter. The fixture's fixed 50 fps clock turns a frame count into a known game time, which the
 * expected positions and playback times rely on.
 */
#include <memory>

#include "EngineLuaTest.h"
#include "platform/audio/Audio.h"

namespace engine::lua::testing {
namespace {

using ::testing::HasSubstr;

using PhysicsAudioApiTest = EngineLuaTest;

TEST_F(PhysicsAudioApiTest, RaycastAnswersWhetherAndWhatItHit) {
    // The box is 1 high and centred on the origin, so its top is at 0.5 and a ray from y = 10
    // travels 9.5. The sphere's top is at 4, only 6 away, so it is hit first without a mask and
    // missed at a reach of 5. The direction of length 5 must not stretch that reach. Once the box
    // is a trigger, only the sphere is left to hit.
    Run(R"lua(
        ground = GameObject.New("Ground")
        ground.layer = LayerMask.NameToLayer("Terrian")
        local box = ground:AddComponent("BoxCollider")
        box.size = Vector3.New(10, 1, 10)
        local wall = GameObject.New("Wall")
        wall:AddComponent("SphereCollider").radius = 1
        wall.transform.position = Vector3.New(0, 3, 0)
        local down = Vector3.down

        local ok, hit = Physics.Raycast(Vector3.New(0, 10, 0), down, 100, LayerMask.GetMask("Terrian"))
        assert(ok and hit.collider == box and hit.transform == ground.transform and hit.collider.gameObject == ground)
        assert(math.abs(hit.point.y - 0.5) < 1e-4 and hit.normal == Vector3.up and math.abs(hit.distance - 9.5) < 1e-4)
        assert(getmetatable(hit.collider).__name == "BoxCollider" and hit.rigidbody == nil)
        ok, hit = Physics.Raycast(Vector3.New(0, 10, 0), down)
        assert(ok and hit.collider.gameObject == wall, "nearest first without a mask")
        ok, hit = Physics.Raycast(Ray.New(Vector3.New(0, 10, 0), down * 5), 5)
        assert(not ok and hit == nil, "out of reach")
        assert(Physics.Raycast(Vector3.New(0, 10, 0), down, math.huge, 4294967295), "an unsigned mask")
        assert(not Physics.Raycast(Vector3.New(0, 10, 0), Vector3.up))
        local all = Physics.RaycastAll(Vector3.New(0, 10, 0), down)
        assert(#all == 2 and all[1].distance < all[2].distance and all[2].collider == box)
        assert(#Physics.OverlapSphere(Vector3.zero, 0.1) == 1 and Physics.OverlapSphere(Vector3.zero, 0.1)[1] == box)
        box.isTrigger = true
        assert(#Physics.RaycastAll(Ray.New(Vector3.New(0, 10, 0), down)) == 1, "rays pass triggers")
    )lua");
}

TEST_F(PhysicsAudioApiTest, LayerMasksByName) {
    // UI is layer 5, which is bit value 32, and Water adds 16, giving 48. An unknown name is -1 as
    // a layer but adds no bits to a mask.
    Run(R"lua(
        assert(LayerMask.NameToLayer("Terrian") == 8 and LayerMask.LayerToName(5) == "UI")
        assert(LayerMask.NameToLayer("Nowhere") == -1 and LayerMask.LayerToName(30) == "")
        assert(LayerMask.GetMask("UI", "Water") == 48 and LayerMask.GetMask({"UI", "Water"}) == 48)
        assert(LayerMask.GetMask("Nowhere") == 0 and LayerMask.GetMask() == 0)
    )lua");
    EXPECT_THAT(ErrorOf("LayerMask.GetMask('UI', 3)"),
                HasSubstr("LayerMask.GetMask: argument 2: string expected, got number"));
}

TEST_F(PhysicsAudioApiTest, BodiesMoveInTheFixedStep) {
    // The force shows up in velocity at once, before any frame runs. The point (1, 1) is about
    // 1.41 from the centre, inside the circle of radius 2, while (3, 0) is outside.
    Run(R"lua(
        mover = GameObject.New("Mover")
        body = mover:AddComponent("Rigidbody")
        body.useGravity = false
        body:AddForce(Vector3.New(2, 0, 0))
        assert(body.velocity == Vector3.New(2, 0, 0) and mover:AddComponent("SphereCollider").attachedRigidbody == body)
        flat = GameObject.New("Flat")
        flat:AddComponent("CircleCollider2D").radius = 2
        assert(Physics2D.OverlapPoint(Vector2.New(1, 1)) ~= nil and Physics2D.OverlapPoint(Vector2.New(3, 0)) == nil)
    )lua");
    Frames(26);  // 0.5 s of game time
    // At 2 units per second, 0.5 s covers 1 unit. The tolerance exceeds the 0.04 units covered in
    // one frame.
    Run("assert(math.abs(mover.transform.position.x - 1) < 0.05, tostring(mover.transform.position))");
}

TEST_F(PhysicsAudioApiTest, SourcesPlayClipsAndClipsReadAsNullOnceGone) {
    // The test owns the clip and Lua gets only a raw pointer to it, so resetting the unique_ptr
    // below really ends its life while the script still refers to it.
    auto clip = std::make_unique<AudioClip>("theme", 1.0f, 22050, 1);
    Run("function SetClip(c) clip = c end");
    ASSERT_TRUE(state.Call("SetClip", clip.get()));
    // The counter is static and may already hold shots from earlier tests, so only the increase is
    // checked.
    int shots = AudioSource::LastOneShot().count;
    Run(R"lua(
        assert(clip.name == "theme" and clip.length == 1 and clip.frequency == 22050 and clip.channels == 1)
        source = GameObject.New("Speaker"):AddComponent("AudioSource")
        source.clip = clip
        source.loop = true
        source.volume = 0.5
        source:Play()
        assert(source.isPlaying and source.clip == clip and source.volume == 0.5)
        AudioSource.PlayClipAtPoint(clip, Vector3.one)
    )lua");
    EXPECT_EQ(AudioSource::LastOneShot().count, shots + 1);
    // The 31 frames amount to 30 steps of 0.02 s, still short of the 1 s clip length, so playback
    // has not looped yet.
    Frames(31);  // 0.6 s
    Run("assert(source.isPlaying and math.abs(source.time - 0.6) < 1e-3, source.time)");
    Run("source:Stop(); assert(not source.isPlaying and source.time == 0)");
    // Both the script's own reference and the one held by the source must notice that the clip is
    // gone.
    clip.reset();
    Run("assert(clip:IsNull() and source.clip == nil)");
}

}  // namespace
}  // namespace engine::lua::testing
