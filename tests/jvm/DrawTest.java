import java.awt.image.BufferedImage;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import javax.imageio.ImageIO;
import org.stagekit.lib.StagekitRenderer;

/**
 * The library draws through the host's GL view: the host makes a GLES2 context current on its GL
 * thread before nativeInit (TestGL, as GLSurfaceView does), and the title's pixels read back
 * through the host are the desktop runner's picture of the title at the same time. The context is
 * then lost while the app is in the background and a new one is made: the re-initialisation
 * through nativeInit draws the same picture again.
 *
 * Usage: DrawTest full RUNNER   (the desktop runner draws the reference; SK_SEED is its seed)
 */
public class DrawTest extends JvmTestKit {
    static final int W = 1024, H = 768;

    public static void main(String[] args) throws Exception {
        Path runner = Paths.get(args[1]);
        Path dir = traceFile().getParent();
        Path reference = dir.resolve("draw_reference.png");
        Files.deleteIfExists(reference);
        Process p = new ProcessBuilder(runner.toString(), "--headless", "--mute", "--seed", System.getenv("SK_SEED"),
                                       "--data", Files.createTempDirectory(dir, "draw_data").toString(),
                                       "--screenshot", reference.toString(), "--at", "3")
                        .redirectErrorStream(true)
                        .redirectOutput(dir.resolve("draw_runner_output.txt").toFile())
                        .start();
        check("the desktop runner drew the title", p.waitFor() == 0 && Files.exists(reference));

        openView(W, H);
        StagekitRenderer.loadLibrary();
        StagekitRenderer.nativeInit(W, H);
        StagekitRenderer.nativeOnSurfaceChanged(W, H);
        frames(180);
        byte[] title = TestGL.readPixels();
        check("the title screen is up", trace().stream().anyMatch(l -> l.endsWith(" scene Main_Screen")));
        check("the title read back through the host is a picture (" + colours(title) + " colours)", colours(title) > 1000);
        double fromDesktop = difference(title, rgba(reference));
        check("it is the desktop runner's title at 3 s (mean difference " + fmt(fromDesktop) + ")",
              fromDesktop >= 0 && fromDesktop < 1.0);

        // Background: the game pauses and the GL view loses its context. It comes back (still in
        // the background, as behind a lock screen) with a new one, and the renderer entry
        // re-initialises the library, which brings every GL object back.
        StagekitRenderer.nativeOnPause();
        frames(2);
        byte[] before = TestGL.readPixels();
        TestGL.destroy();
        check("the view's context is gone", TestGL.readPixels() == null);
        openView(W, H);
        StagekitRenderer.nativeInit(W, H);
        StagekitRenderer.nativeOnSurfaceChanged(W, H);
        frames(1);
        byte[] after = TestGL.readPixels();
        check("the new context shows a picture (" + colours(after) + " colours)", colours(after) > 1000);
        check("and it is the picture the lost context showed (mean difference " + fmt(difference(before, after)) + ")",
              difference(before, after) == 0);
        StagekitRenderer.nativeOnResume();
        frames(60);
        check("the title goes on drawing after the return", colours(TestGL.readPixels()) > 1000);
        check("no GL failure was logged", trace().stream().noneMatch(l -> l.contains("[gles2]") || l.contains("[jni]")));
        finish("draw");  // System.exit with the context current
    }

    /** A PNG's pixels as RGBA bytes, top row first. */
    static byte[] rgba(Path png) {
        try {
            BufferedImage img = ImageIO.read(png.toFile());
            if (img == null || img.getWidth() != W || img.getHeight() != H) return null;
            byte[] out = new byte[W * H * 4];
            for (int y = 0; y < H; y++)
                for (int x = 0; x < W; x++) {
                    int argb = img.getRGB(x, y), i = (y * W + x) * 4;
                    out[i] = (byte) (argb >> 16);
                    out[i + 1] = (byte) (argb >> 8);
                    out[i + 2] = (byte) argb;
                    out[i + 3] = (byte) (argb >>> 24);
                }
            return out;
        } catch (java.io.IOException e) {
            return null;
        }
    }
}
