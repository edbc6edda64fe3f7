import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import org.stagekit.lib.StagekitRenderer;

/**
 * Load to the title's first frame through a JVM host, as a phone starts the game: the GL view's
 * context is made current (TestGL), then from System.loadLibrary to the end of the first frame
 * that draws the title screen, with frames paced at 60 Hz on the wall clock and each frame's dt
 * measured as StagekitRenderer.onDrawFrame measures it. SK_TRACE_FILE must be set (the title's
 * arrival is read from it). Prints "<milliseconds> <frames>".
 */
public class TitleLoadBench {
    public static void main(String[] args) throws Exception {
        Path trace = Paths.get(System.getenv("SK_TRACE_FILE"));
        if (!TestGL.makeCurrent(1024, 768)) throw new IllegalStateException("no GL context");
        final long period = 1_000_000_000L / 60;
        long start = System.nanoTime();
        StagekitRenderer.loadLibrary();
        StagekitRenderer.nativeInit(1024, 768);
        StagekitRenderer.nativeOnSurfaceChanged(1024, 768);
        long last = System.nanoTime(), next = last;
        for (int frame = 1; frame <= 600; frame++) {
            long now = System.nanoTime();
            StagekitRenderer.nativeRender(Math.min((now - last) / 1e9f, 0.25f));
            last = now;
            if (new String(Files.readAllBytes(trace), StandardCharsets.UTF_8).contains(" scene Main_Screen\n")) {
                System.out.printf(java.util.Locale.ROOT, "%.1f %d%n", (System.nanoTime() - start) / 1e6, frame);
                System.exit(0);
            }
            next += period;
            long wait = next - System.nanoTime();
            if (wait > 0) Thread.sleep(wait / 1_000_000, (int) (wait % 1_000_000));
        }
        System.out.println("the title never came");
        System.exit(1);
    }
}
