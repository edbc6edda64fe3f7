import java.util.ArrayList;
import java.util.List;
import org.stagekit.lib.HostCalls;
import org.stagekit.lib.StagekitRenderer;
import org.stagekit.lib.StagekitSound;

/**
 * The phone's lifecycle as Android drives it: the app goes to the background in the middle of a
 * scene-change fade with a finger on the screen, its surface and GL context are destroyed (no
 * frames), it comes back with a new surface of another size and a new context, the back key
 * arrives before the first frame, and that frame covers the whole time away.
 *
 * Usage: LifecycleTest full
 */
public class LifecycleTest extends JvmTestKit {
    static final String ACTIVITY = "com/tovanix/bramblewick/bramblewick";

    public static void main(String[] args) throws Exception {
        openView(1280, 800);
        StagekitRenderer.loadLibrary();
        StagekitRenderer renderer = new StagekitRenderer();
        renderer.onSurfaceCreated(1280, 800);
        renderer.onSurfaceChanged(1280, 800);
        frames(240);

        // Play: the fade to the level screen takes 1 s. A finger goes down 0.3 s into it.
        float px = 845 * 1280 / 1024f, py = (768 - 673) * 800 / 768f;
        StagekitRenderer.nativeTouchesBegin(0, px, py);
        frames(3);
        StagekitRenderer.nativeTouchesEnd(0, px, py);
        for (int i = 0; i < 120 && traceOf(trace(), "transition").isEmpty(); i++) frames(1);
        frames(18);
        check("a fade is running", traceOf(trace(), "transition").size() == 1 && traceOf(trace(), "scene").size() == 2);
        StagekitRenderer.nativeTouchesBegin(1, 400, 300);
        frames(1);

        // Background: Android pauses the activity, the GL view drops its surface and context.
        StagekitSound.clear();
        HostCalls.clear();
        int linesBefore = trace().size();
        StagekitRenderer.nativeOnPause();
        TestGL.destroy();
        List<String> paused = StagekitSound.calls();
        check("sounds paused through the host: " + paused, paused.contains("pauseMusic()") && paused.contains("pauseAllEffects()")
              && paused.contains("setEffectsVolume(0.00)") && paused.contains("setMusicVolume(0.00)"));

        // Foreground: a new surface, of another size, with a new context; the finger's touch is
        // cancelled (the view never saw it end); the back key comes before any frame.
        StagekitSound.clear();
        StagekitRenderer.nativeOnResume();
        openView(1920, 1080);
        renderer.onSurfaceCreated(1920, 1080);
        renderer.onSurfaceChanged(1920, 1080);
        StagekitRenderer.nativeTouchesCancel(1, 400, 300);
        boolean taken = StagekitRenderer.nativeKeyDown(4);
        List<String> resumed = StagekitSound.calls();
        check("sounds resumed through the host: " + resumed, resumed.contains("resumeMusic()") && resumed.contains("resumeAllEffects()")
              && resumed.contains("setEffectsVolume(1.00)") && resumed.contains("setMusicVolume(1.00)"));
        check("back key taken", taken);
        check("new context announced", traceOf(trace(), "notify").contains("notify name=\"event_come_to_foreground\""));

        // The first frame covers 30 s away: every timer due fires once, none in a burst.
        StagekitRenderer.nativeRender(30f);
        clock += 30;
        List<String> firstFrame = new ArrayList<>(trace().subList(linesBefore, trace().size()));
        long plays = firstFrame.stream().filter(l -> l.contains(" sound.play ")).count();
        check("no burst of sounds in the long frame: " + plays, plays <= 2);
        frames(600);

        List<String> lines = trace();
        List<String> scenes = traceOf(lines, "scene");
        List<String> fades = traceOf(lines, "transition");
        check("each fade's target is the next scene: " + fades + " " + scenes, fadesLeadToTheirScenes(lines));
        check("the level screen came once: " + scenes, scenes.stream().filter(s -> s.equals("scene Level_screen")).count() == 1);
        List<String> calls = HostCalls.snapshot();
        check("level screen's one-shot requests once each: " + calls,
              calls.stream().filter(c -> c.equals("org/stagekit/lib/StagekitActivity.showInterstitialAd()")).count() <= 1
              && calls.stream().filter(c -> c.equals(ACTIVITY + ".showMore()")).count() <= 1);
        // The game lives on: the level screen's own timer switches its back key on, which leads
        // back to the title.
        StagekitRenderer.nativeKeyDown(4);
        frames(120);
        List<String> after = traceOf(trace(), "scene");
        check("the back key works again after the return: " + after, after.get(after.size() - 1).equals("scene Main_Screen")
              && fadesLeadToTheirScenes(trace()));
        finish("lifecycle");
    }

    /** Every "transition ... to=X" is followed by "scene X" before the next transition. */
    static boolean fadesLeadToTheirScenes(List<String> lines) {
        String want = null;
        for (String l : traceOf(lines, "transition", "scene")) {
            if (l.startsWith("transition")) {
                if (want != null) return false;
                want = l.substring(l.indexOf("to=") + 3);
            } else if (want != null && l.equals("scene " + want)) {
                want = null;
            }
        }
        return want == null;
    }
}
