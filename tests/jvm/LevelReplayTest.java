import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.Set;
import org.stagekit.lib.StagekitRenderer;

/**
 * A whole play of one level through the JNI entry points, against the desktop runner's play of
 * the same replay: the library loads with SK_LEVEL=N and SK_SEED=S (as the runner's --level N
 * --seed S), the host makes its GL context current and calls nativeInit, which starts the
 * level, then the replay's events go in between frames as the runner hands them over. The
 * trace's scenes, fades, sounds, music, volumes, store writes, host calls, analytics hits,
 * notifications and input must be the runner's, line for line, times included.
 *
 * Usage: LevelReplayTest full RUNNER REPLAY   (SK_LEVEL and SK_SEED set as for the runner)
 */
public class LevelReplayTest extends JvmTestKit {
    static final int VIEW_W = 256, VIEW_H = 192;
    static final Set<String> KINDS = Set.of("scene", "transition", "sound.play", "sound.stop", "sound.stopall",
                                            "sound.pauseall", "sound.resumeall", "music.play", "music.stop",
                                            "volume.effects", "volume.effect", "volume.music", "store.set", "host.call",
                                            "analytics.hit", "notify", "input.touch", "input.back", "app.background",
                                            "app.foreground");

    public static void main(String[] args) throws Exception {
        Path runner = Paths.get(args[1]), replay = Paths.get(args[2]);
        String level = System.getenv("SK_LEVEL"), seed = System.getenv("SK_SEED");
        Path dir = traceFile().getParent(), work = Files.createTempDirectory(dir, "desktop_level" + level);
        Path desktopTrace = work.resolve("trace.txt");
        // The runner draws nothing here, so the replay's screenshots are left out of its copy,
        // every time written out in full (a time after a screenshot may count from it).
        Path script = work.resolve("script.replay");
        List<String> kept = new ArrayList<>();
        double last = 0;
        for (String raw : Files.readAllLines(replay)) {
            String line = raw.replaceAll("#.*", "").trim();
            if (line.isEmpty()) continue;
            String[] w = line.split("\\s+", 2);
            last = w[0].startsWith("+") ? last + Double.parseDouble(w[0].substring(1)) : Double.parseDouble(w[0]);
            if (!w[1].startsWith("screenshot")) kept.add(Double.toString(last) + " " + w[1]);
        }
        Files.write(script, kept);
        Process p = new ProcessBuilder(runner.toString(), "--headless", "--null-renderer", "--mute", "--seed", seed,
                                       "--level", level, "--size", VIEW_W + "x" + VIEW_H, "--data", work.resolve("data").toString(),
                                       "--replay", script.toString(), "--trace", desktopTrace.toString())
                        .redirectErrorStream(true)
                        .redirectOutput(work.resolve("output.txt").toFile())
                        .start();
        check("the desktop runner played level " + level, p.waitFor() == 0);

        Files.deleteIfExists(Paths.get(System.getenv("XDG_DATA_HOME"), "bramblewick", "store.txt"));
        // A quarter of the design size each way, as the runner's window (the analytics hits
        // carry it): the software GL draws minutes of play sooner, and view pixels still map to
        // design points exactly.
        openView(VIEW_W, VIEW_H);
        StagekitRenderer.loadLibrary();
        StagekitRenderer.nativeInit(VIEW_W, VIEW_H);
        StagekitRenderer.nativeOnSurfaceChanged(VIEW_W, VIEW_H);
        play(readReplay(replay), VIEW_W, VIEW_H);

        List<String> desktop = new ArrayList<>();
        for (String line : Files.readAllLines(desktopTrace)) {
            if (line.matches("[0-9.]+ quit")) break;  // the runner's own shutdown follows
            desktop.add(line);
        }
        List<String> want = ofKinds(desktop), got = ofKinds(trace());
        check("the runner's play of the level has " + want.size() + " lines to compare, sounds among them",
              want.size() > 50 && want.stream().anyMatch(l -> l.contains(" sound.play ")));
        check("the JNI trace is the desktop's, time for time" + SoundReplayTest.firstDifference(want, got), want.equals(got));
        finish("level " + level + " replay");
    }

    static List<String> ofKinds(List<String> lines) {
        List<String> out = new ArrayList<>();
        for (String line : lines) {
            String[] p = line.split(" ", 3);
            if (p.length >= 2 && KINDS.contains(p[1])) out.add(line);
        }
        return out;
    }
}
