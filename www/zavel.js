// Marks the start document as started; tests look for this attribute.
document.documentElement.dataset.zavel = "iniciado";
