import java.io.File;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import org.stagekit.lib.StagekitRenderer;
import org.stagekit.lib.StagekitSound;

/**
 * Sound through the host: a replay played on the JVM reaches the host's sound class as the same
 * sequence of sounds (file, loop, stops, volumes, music) as the desktop runner's trace of the same
 * replay with the same seed; the library's own trace lines for sound are the desktop's, time for
 * time.
 *
 * Usage: SoundReplayTest full RUNNER REPLAY   (SK_SEED must be the seed given to the runner)
 */
public class SoundReplayTest extends JvmTestKit {
    static final String[] SOUND_KINDS = {"sound.play", "sound.stop", "sound.stopall", "sound.pauseall",
                                         "sound.resumeall", "music.play", "music.stop", "volume.effects", "volume.effect",
                                         "volume.music"};

    public static void main(String[] args) throws Exception {
        Path runner = Paths.get(args[1]), replay = Paths.get(args[2]);
        Path dir = traceFile().getParent();
        Path desktopTrace = dir.resolve("desktop_" + traceFile().getFileName());
        Path data = Files.createTempDirectory(dir, "desktop_data");
        Process p = new ProcessBuilder(runner.toString(), "--headless", "--null-renderer", "--seed", System.getenv("SK_SEED"),
                                       "--data", data.toString(), "--replay", replay.toString(),
                                       "--trace", desktopTrace.toString())
                        .redirectErrorStream(true)
                        .redirectOutput(dir.resolve("desktop_output.txt").toFile())
                        .start();
        check("desktop runner finished the replay", p.waitFor() == 0);

        openView(1024, 768);
        StagekitRenderer.loadLibrary();
        StagekitRenderer.nativeInit(1024, 768);
        play(readReplay(replay), 1024, 768);

        // What the runner does after its quit line is its own shutdown, which the phone never has.
        List<String> desktopLines = new ArrayList<>();
        for (String line : Files.readAllLines(desktopTrace)) {
            if (line.matches("[0-9.]+ quit")) break;
            desktopLines.add(line);
        }
        List<String> expected = fromTrace(desktopLines);
        List<String> got = fromHost(StagekitSound.calls());
        check("a real sequence: " + expected.size() + " sounds, with stops, stop-alls, pause-alls, volumes and music",
              expected.size() > 20 && expected.contains("stopall") && expected.contains("pauseall")
                  && expected.stream().anyMatch(s -> s.startsWith("stop "))
                  && expected.stream().anyMatch(s -> s.startsWith("music volume"))
                  && expected.stream().anyMatch(s -> s.startsWith("music \"")));
        check("host class got the desktop trace's sounds" + firstDifference(expected, got), expected.equals(got));
        check("host ids are handed back, never reused",
              StagekitSound.calls().stream().filter(c -> c.startsWith("playEffect(")).count()
                  == StagekitSound.calls().stream().filter(c -> c.startsWith("playEffect(")).map(c -> c.substring(c.lastIndexOf(','))).distinct().count());

        List<String> desktopSound = withTimes(desktopLines), jvmSound = withTimes(trace());
        check("the library's sound trace lines equal the desktop's, time for time" + firstDifference(desktopSound, jvmSound),
              desktopSound.equals(jvmSound));
        // The phone's trace writes what its host handed it as the runner does: touches, the back
        // key, the app going to the background and coming back.
        List<String> desktopInput = ofKinds(desktopLines, INPUT_KINDS), jvmInput = ofKinds(trace(), INPUT_KINDS);
        check("input and lifecycle lines: " + desktopInput.size() + ", every kind among them",
              Set.of(INPUT_KINDS).stream().allMatch(k -> desktopInput.stream().anyMatch(l -> l.split(" ")[1].equals(k))));
        check("the library's input and lifecycle lines equal the desktop's, time for time" + firstDifference(desktopInput, jvmInput),
              desktopInput.equals(jvmInput));
        finish("sound replay");
    }

    /** The desktop trace as the host would see it: a stop of a sound already stopped reaches nobody. */
    static List<String> fromTrace(List<String> lines) {
        List<String> out = new ArrayList<>();
        Map<String, String> files = new HashMap<>();
        Set<String> live = new HashSet<>();
        for (String line : traceOf(lines, SOUND_KINDS)) {
            String[] w = line.split(" ", 2);
            String f = w.length > 1 ? w[1] : "";
            switch (w[0]) {
                case "sound.play" -> {
                    String id = field(f, "id"), file = f.substring(f.indexOf("file=") + 5);
                    files.put(id, file);
                    live.add(id);
                    out.add("play " + file + " loop=" + field(f, "loop"));
                }
                case "sound.stop" -> {
                    String id = field(f, "id");
                    if (live.remove(id)) out.add("stop " + files.get(id));
                }
                case "sound.stopall" -> { live.clear(); out.add("stopall"); }
                case "sound.pauseall" -> out.add("pauseall");
                case "sound.resumeall" -> out.add("resumeall");
                case "music.play" -> out.add("music " + f.substring(f.indexOf("file=") + 5) + " loop=" + field(f, "loop"));
                case "music.stop" -> out.add("music stop");
                case "volume.effects" -> out.add("effects volume " + f);
                case "volume.effect" -> {
                    String id = field(f, "id");
                    if (live.contains(id)) out.add("volume " + files.get(id) + " " + field(f, "volume"));
                }
                case "volume.music" -> out.add("music volume " + f);
                default -> { }
            }
        }
        return out;
    }

    /** The host's record in the same terms (calls the trace has no line for are left out). */
    static List<String> fromHost(List<String> calls) {
        List<String> out = new ArrayList<>();
        Map<String, String> files = new HashMap<>();
        for (String c : calls) {
            String method = c.substring(0, c.indexOf('('));
            String inside = c.substring(c.indexOf('(') + 1, c.length() - 1);
            switch (method) {
                case "playEffect", "playMusic" -> {
                    String file = inside.substring(0, inside.lastIndexOf('"') + 1);
                    String[] rest = inside.substring(inside.lastIndexOf('"') + 2).split(",");
                    String loop = rest[0].equals("true") ? "1" : "0";
                    if (method.equals("playEffect")) {
                        files.put(rest[1], file);
                        out.add("play " + file + " loop=" + loop);
                    } else {
                        out.add("music " + file + " loop=" + loop);
                    }
                }
                case "stopEffect" -> out.add("stop " + files.get(inside));
                case "stopAllEffects" -> out.add("stopall");
                case "pauseAllEffects" -> out.add("pauseall");
                case "resumeAllEffects" -> out.add("resumeall");
                case "stopMusic" -> out.add("music stop");
                case "setEffectsVolume" -> out.add("effects volume " + inside);
                case "setEffectVolume" -> {
                    String[] p = inside.split(",");
                    out.add("volume " + files.get(p[0]) + " " + p[1]);
                }
                case "setMusicVolume" -> out.add("music volume " + inside);
                default -> { }
            }
        }
        return out;
    }

    static final String[] INPUT_KINDS = {"input.touch", "input.back", "app.background", "app.foreground"};

    static List<String> ofKinds(List<String> lines, String... kinds) {
        List<String> out = new ArrayList<>();
        Set<String> wanted = Set.of(kinds);
        for (String line : lines) {
            String[] p = line.split(" ", 3);
            if (p.length >= 2 && wanted.contains(p[1])) out.add(line);
        }
        return out;
    }

    static List<String> withTimes(List<String> lines) {
        List<String> out = new ArrayList<>();
        Set<String> kinds = Set.of(SOUND_KINDS);
        for (String line : lines) {
            String[] p = line.split(" ", 3);
            if (p.length >= 2 && kinds.contains(p[1])) out.add(line);
        }
        return out;
    }

    static String field(String fields, String name) {
        for (String part : fields.split(" "))
            if (part.startsWith(name + "=")) return part.substring(name.length() + 1);
        return "";
    }

    static String firstDifference(List<String> a, List<String> b) {
        for (int i = 0; i < Math.max(a.size(), b.size()); i++) {
            String x = i < a.size() ? a.get(i) : "(nothing)", y = i < b.size() ? b.get(i) : "(nothing)";
            if (!x.equals(y)) return " (first difference at " + i + ": desktop " + x + ", here " + y + ")";
        }
        return "";
    }
}
