window.archivo = true;
